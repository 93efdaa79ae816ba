/*
 * Checks how a file pick travels from a dialog to the launcher through a PickRecord. Begin
 * reserves the record for one target and returns a ticket, Answer files a path under that ticket,
 * and Take hands the result over once. The cases cover a second request while one is pending, a
 * cancelled dialog, a ticket outlived by its run, and an answer from another thread.
 */
#include "program/launcher/file_pick.h"

#include "fakes/Watchdog.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using Port::Launcher::PickRecord;
using Port::Launcher::PickTarget;

TEST(FilePick, OneDialogAtATimeAndEachAnswerTakenOnce) {
    PickRecord record;
    const auto ticket = record.Begin(PickTarget::Save, true);
    ASSERT_TRUE(ticket);
    EXPECT_FALSE(record.Begin(PickTarget::Rom, false)) << "a second dialog while one is pending";
    EXPECT_FALSE(record.Take()) << "not answered yet";
    record.Answer(*ticket, "/saves/picked.sra");
    const auto answer = record.Take();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->target, PickTarget::Save);
    EXPECT_EQ(answer->path, "/saves/picked.sra");
    // The flag given to Begin comes back with the answer, so the taker need not remember it.
    EXPECT_TRUE(answer->tarvelSave);
    EXPECT_FALSE(record.Take());
    EXPECT_FALSE(record.Pending());
}

TEST(FilePick, CancelledDialogStillAnswersSoTheRecordFrees) {
    PickRecord record;
    const auto ticket = record.Begin(PickTarget::Rom, false);
    record.Answer(*ticket, "");
    const auto answer = record.Take();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->path, "");
    EXPECT_TRUE(record.Begin(PickTarget::Rom, false));
}

TEST(FilePick, AnswerAfterTheRunEndedIsDropped) {
    PickRecord record;
    const auto stale = record.Begin(PickTarget::TobikRom2, false);
    record.Cancel();
    // The next run asks again; the first dialog's late answer must not fill the new pick.
    const auto fresh = record.Begin(PickTarget::Rom, false);
    ASSERT_TRUE(fresh);
    // Cancel made room for a second ticket, so the old one no longer matches and the pending Rom
    // pick stays unanswered.
    record.Answer(*stale, "/late/answer.gb");
    EXPECT_FALSE(record.Take());
    record.Answer(*fresh, "/roms/tarvel.qzb");
    const auto answer = record.Take();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->target, PickTarget::Rom);
    EXPECT_EQ(answer->path, "/roms/tarvel.qzb");
}

TEST(FilePick, AnsweredByAnotherThread) {
    // The polling loop below has no limit of its own.
    Fakes::Watchdog watchdog("a pick answered by another thread", std::chrono::seconds(30));
    PickRecord record;
    const auto ticket = record.Begin(PickTarget::Save, true);
    std::thread dialog([&] { record.Answer(*ticket, "/saves/other-thread.sra"); });
    std::optional<Port::Launcher::PickAnswer> answer;
    // The main thread looks once per frame.
    while (!(answer = record.Take())) {
        std::this_thread::yield();
    }
    // The thread uses the record and ticket by reference, and destroying a joinable std::thread
    // ends the program.
    dialog.join();
    EXPECT_EQ(answer->path, "/saves/other-thread.sra");
}

} // namespace
