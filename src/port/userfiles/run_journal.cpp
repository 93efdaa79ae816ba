#include "port/userfiles/run_journal.h"

#include "lumo/log/LogText.h"
#include "lumo/utils/AtomicFile.h"
#include "lumo/utils/RegularFile.h"
#include "lumo/utils/Temporaries.h"

#include <spdlog/spdlog.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace Port::RunJournal {

namespace {

// Read by the signal path, so lock-free atomics and a fixed buffer; `path` holds a path once `open` is set, and is
// written only while it is not.
struct JournalState {
    char path[4096] = {};
    std::atomic<bool> open{false};
    std::atomic<long> utcOffset{0};
};
constinit JournalState sJournal;

void WriteLine(const char* stamp, size_t stampLength, const char* text, size_t length) {
    // Never through a link, symbolic or hard, put in its place since Open judged it: the file it names is not the
    // program's.
    const int fd = Lumo::RegularFile::OpenToAppend(sJournal.path, true, 0644);
    if (fd < 0) {
        return;
    }
    // One write: lines from two writers never mix.
    char line[1024];
    size_t used = 0;
    const auto put = [&](const char* from, size_t count) {
        for (size_t i = 0; i < count && used + 1 < sizeof(line); ++i) {
            line[used++] = from[i] == '\n' || from[i] == '\r' ? ' ' : from[i];
        }
    };
    put(stamp, stampLength);
    put(text, length);
    line[used++] = '\n';
    while (::write(fd, line, used) < 0 && errno == EINTR) {
    }
    ::close(fd);
}

long long NowSeconds() {
    timespec now{};
    ::clock_gettime(CLOCK_REALTIME, &now);
    return static_cast<long long>(now.tv_sec);
}

// The last kKeptBytes of a journal that grew past kMaxBytes, from the start of a line.
void CutBack(const std::string& path) {
    const Lumo::RegularFile::Contents contents = Lumo::RegularFile::Read(path, 4 * kMaxBytes);
    if (contents.Result == Lumo::RegularFile::Problem::Missing) {
        return;
    }
    if (contents.Result == Lumo::RegularFile::Problem::TooLarge || contents.Bytes.size() > kMaxBytes) {
        std::string kept;
        if (contents.Ok()) {
            const size_t from = contents.Bytes.size() - kKeptBytes;
            const size_t line = contents.Bytes.find('\n', from == 0 ? 0 : from - 1);
            kept = line == std::string::npos ? std::string() : contents.Bytes.substr(line + 1);
        }
        if (!Lumo::AtomicFile::WriteOwn(path, kept).Written()) {
            SPDLOG_WARN("The run journal {} could not be cut back", Lumo::EscapeForLog(path));
        }
    }
}

// Puts a copy of the journal at `path` in its place (the copy is cut back as any journal is), its other names left
// with the old file; a journal too large to be read starts again empty.
bool TakeOwnName(const std::string& path) {
    const Lumo::RegularFile::Contents contents = Lumo::RegularFile::Read(path, 4 * kMaxBytes);
    return Lumo::AtomicFile::WriteOwn(path, contents.Ok() ? contents.Bytes : std::string()).Written();
}

} // namespace

size_t FormatStamp(char* out, long long epochSeconds, long utcOffset) {
    // Days to a civil date (proleptic Gregorian), without the C library's time-zone code.
    const long long local = epochSeconds + utcOffset;
    long long days = local / 86400;
    long long secondOfDay = local % 86400;
    if (secondOfDay < 0) {
        secondOfDay += 86400;
        --days;
    }
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long dayOfEra = days - era * 146097;
    const long long yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long long monthIndex = (5 * dayOfYear + 2) / 153;
    const long long day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    const long long month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    const long long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    const long long fields[] = {year, month, day, secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60};
    const char separators[] = {'-', '-', ' ', ':', ':', ']'};
    size_t length = 0;
    out[length++] = '[';
    for (size_t i = 0; i < 6; ++i) {
        const int digits = i == 0 ? 4 : 2;
        long long value = fields[i] < 0 ? 0 : fields[i];
        for (int d = digits - 1; d >= 0; --d) {
            out[length + static_cast<size_t>(d)] = static_cast<char>('0' + value % 10);
            value /= 10;
        }
        length += static_cast<size_t>(digits);
        out[length++] = separators[i];
    }
    out[length++] = ' ';
    out[length] = '\0';
    return length;
}

void Open(const std::string& path, std::string_view startLine) {
    sJournal.open.store(false);
    std::string why;
    std::error_code error;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), error);
    if (path.size() >= sizeof(sJournal.path)) {
        SPDLOG_WARN("No run journal: {} is too long a path", Lumo::EscapeForLog(path));
        return;
    }
    if (!Lumo::RegularFile::CanAppendTo(path, &why)) {
        // A journal with other names (a copy of the folder made with `cp -al`) is copied to a file of its own under
        // its name, so that its lines go on there and the other names keep what they hold.
        if (errno != EMLINK || !TakeOwnName(path)) {
            SPDLOG_WARN("No run journal: {} {}", Lumo::EscapeForLog(path), why);
            return;
        }
        SPDLOG_WARN("The run journal {} had other names (a hard link): a copy of its own took its name, and the other "
                    "names keep their bytes.",
                    Lumo::EscapeForLog(path));
    }
    // A run killed while it cut the journal back left its temporary: the journal is written anew rarely, so each
    // start takes them.
    Lumo::Temporaries::SweepFor(path);
    CutBack(path);
    const time_t now = static_cast<time_t>(NowSeconds());
    tm local{};
    ::localtime_r(&now, &local);
    sJournal.utcOffset.store(local.tm_gmtoff);
    std::memcpy(sJournal.path, path.c_str(), path.size() + 1);
    sJournal.open.store(true);
    Append(startLine);
}

void Append(std::string_view text) {
    if (!sJournal.open.load()) {
        return;
    }
    char stamp[32];
    const size_t length = FormatStamp(stamp, NowSeconds(), sJournal.utcOffset.load());
    WriteLine(stamp, length, text.data(), text.size());
}

void AppendFromSignal(const char* text) {
    if (!sJournal.open.load()) {
        return;
    }
    char stamp[32];
    const size_t length = FormatStamp(stamp, NowSeconds(), sJournal.utcOffset.load());
    WriteLine(stamp, length, text, std::strlen(text));
}

void Close() {
    sJournal.open.store(false);
}

} // namespace Port::RunJournal
