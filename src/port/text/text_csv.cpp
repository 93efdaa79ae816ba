/*
 * Splits CSV text into records and cells in a single pass, and turns byte escapes in one cell into
 * bytes. Parsing leaves the escapes alone, so a caller runs Unescape on the cells that need it.
 */
#include "port/text/text_csv.h"

#include "lumo/utils/StringHelper.h"

namespace Port::Text {

std::vector<CsvRecord> ParseCsv(std::string_view text) {
    std::vector<CsvRecord> records;
    CsvRecord record;
    std::string cell;
    bool quoted = false;
    bool started = false; // something of the current record has been read
    for (size_t i = 0; i < text.size(); i++) {
        const char c = text[i];
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') {
            continue;
        }
        if (quoted) {
            if (c == '"') {
                // Inside quotes a doubled quote stands for one literal quote and does not end the
                // quoted part.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    cell += '"';
                    i++;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
            continue;
        }
        if (c == '"') {
            quoted = true;
            started = true;
        } else if (c == ',') {
            record.push_back(std::move(cell));
            cell.clear();
            started = true;
        } else if (c == '\n' || c == '\r') {
            // An empty line gives a record with one empty cell, so readers must check the cell
            // count.
            record.push_back(std::move(cell));
            cell.clear();
            records.push_back(std::move(record));
            record.clear();
            started = false;
        } else {
            cell += c;
            started = true;
        }
    }
    // Text without a final line break still yields its last record; after a break started is
    // false, so no empty record follows.
    if (started) {
        record.push_back(std::move(cell));
        records.push_back(std::move(record));
    }
    return records;
}

std::string Unescape(std::string_view cell) {
    if (cell.find('\\') == std::string_view::npos) {
        return std::string(cell);
    }
    std::string out;
    out.reserve(cell.size());
    for (size_t i = 0; i < cell.size(); i++) {
        // The four characters \x41 become the byte 4 << 4 | 1 = 0x41; an incomplete escape is
        // copied as it stands.
        if (cell[i] == '\\' && i + 3 < cell.size() && cell[i + 1] == 'x') {
            const int hi = StringHelper::HexDigitValue(cell[i + 2]);
            const int lo = StringHelper::HexDigitValue(cell[i + 3]);
            if (hi >= 0 && lo >= 0) {
                out += static_cast<char>(hi << 4 | lo);
                i += 3;
                continue;
            }
        }
        out += cell[i];
    }
    return out;
}

} // namespace Port::Text
