/*
 * Stands in for the host's audio device so that output code can be tested without sound hardware.
 * FakeHostAudio opens FakeHostStream objects that write to one shared FakeStreamLog, and the test
 * reads that log or drains its queue with Play. Data handed to a stream is counted, not kept.
 */
#pragma once

#include "port/audio/host_stream.h"

#include <memory>
#include <string>
#include <vector>

namespace AudioOutTesting {

// A host stream whose device plays only when the test says (Play); it records what the output asked of it.
struct FakeStreamLog {
    // Counters and lists run on across reopened streams; Open resets only `paused` and `queued`.
    int opens = 0;
    int lastRate = 0;
    int pauses = 0;
    int resumes = 0;
    int clears = 0;
    bool paused = true;
    std::vector<float> gains;
    std::vector<double> ratios;
    uint64_t putBytes = 0;
    int queued = 0;
};

// Shares ownership of the log, so the record outlives the stream and can be read after the output
// has destroyed it.
class FakeHostStream final : public Port::AudioOut::HostStream {
public:
    explicit FakeHostStream(std::shared_ptr<FakeStreamLog> log) : mLog(std::move(log)) {}

    int QueuedBytes() override { return mLog->queued; }
    bool HasAvailableData() override { return mLog->queued > 0; }
    void Pause() override {
        mLog->pauses++;
        mLog->paused = true;
    }
    void Resume() override {
        mLog->resumes++;
        mLog->paused = false;
    }
    void Clear() override {
        mLog->clears++;
        mLog->queued = 0;
    }
    void SetGain(float gain) override { mLog->gains.push_back(gain); }
    void SetFrequencyRatio(double ratio) override { mLog->ratios.push_back(ratio); }
    void Put(const void*, uint32_t bytes) override {
        mLog->putBytes += bytes;
        mLog->queued += static_cast<int>(bytes);
    }

private:
    std::shared_ptr<FakeStreamLog> mLog;
};

class FakeHostAudio final : public Port::AudioOut::HostAudio {
public:
    bool Init(std::string& error) override {
        // Failed attempts are counted too.
        inits++;
        if (!initError.empty()) {
            error = initError;
            return false;
        }
        return true;
    }
    std::unique_ptr<Port::AudioOut::HostStream> Open(int rate, std::string& error) override {
        // A refused open leaves the log untouched, so `opens` counts successes only.
        if (!openError.empty()) {
            error = openError;
            return nullptr;
        }
        log->opens++;
        log->lastRate = rate;
        // A new stream starts paused, so Play drains nothing until Resume has been called.
        log->paused = true;
        log->queued = 0;
        return std::make_unique<FakeHostStream>(log);
    }
    void Quit() override { quits++; }

    // The device plays `bytes` (never more than are queued) while not paused.
    void Play(int bytes) {
        if (!log->paused) {
            // Asking for more than is queued empties the queue: 100 queued and 150 played leaves
            // 0, not -50.
            log->queued = std::max(0, log->queued - bytes);
        }
    }

    std::shared_ptr<FakeStreamLog> log = std::make_shared<FakeStreamLog>();
    // A non-empty text makes Init fail with that message; `openError` does the same for Open.
    std::string initError;
    std::string openError;
    int inits = 0;
    int quits = 0;
};

} // namespace AudioOutTesting
