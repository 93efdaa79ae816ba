/*
 * Checks that a copied audio task is independent of the command list it came from. Each test
 * builds a list, copies it with CopyTask, in most cases changes the list or its registered
 * addresses, and then runs the copy. One test takes the same path through the OS task queue, where
 * the submitter goes on before the task has run.
 */
#include "port/tests/audio/AcmdFixture.h"

#include "fakes/GuardedBytes.h"

#include "port/engine/runtime.h"
#include "port/os/os_hooks.h"
#include "port/os/port_os.h"

namespace {

using namespace AcmdTesting;

class TaskCopy : public AcmdTest {
protected:
    // The base fixture is set up first and torn down last, so the runtime is reset inside its
    // lifetime both times.
    void SetUp() override {
        AcmdTest::SetUp();
        Port::ResetRuntime();
    }
    void TearDown() override {
        Port::ResetRuntime();
        AcmdTest::TearDown();
    }

    // One frame's list: samples from a buffer through DMEM into the frame's output.
    static void Fill(AcmdList& list, const std::vector<int16_t>& from, std::vector<int16_t>& to) {
        // 368 bytes are 184 samples of two bytes, the length of the vectors below.
        list.Load(0, 368, from.data());
        list.Save(0, 368, to.data());
    }

    // Distinct values, with both outputs at zero, so the result shows which source was read and
    // which output was written.
    std::vector<int16_t> mFirst = std::vector<int16_t>(184, 111);
    std::vector<int16_t> mSecond = std::vector<int16_t>(184, 222);
    std::vector<int16_t> mOut = std::vector<int16_t>(184, 0);
    std::vector<int16_t> mOtherOut = std::vector<int16_t>(184, 0);
};

TEST_F(TaskCopy, CopyRunsTheListAsItWasWhenCopied) {
    AcmdList list;
    Fill(list, mFirst, mOut);
    const auto copy = Port::AudioHle::CopyTask(list.Data(), list.Bytes());
    // The audio thread refills the same list for a later frame: other samples, another output.
    list[0].w1 = Port_AcmdAddr(&list[0], reinterpret_cast<uintptr_t>(mSecond.data()), ACMD_KIND_SAMPLES);
    list[1].w1 = Port_AcmdAddr(&list[1], reinterpret_cast<uintptr_t>(mOtherOut.data()), ACMD_KIND_SAMPLES);
    Port::AudioHle::RunTaskCopy(copy.get());
    EXPECT_EQ(mOut, mFirst);
    EXPECT_EQ(mOtherOut, std::vector<int16_t>(184, 0));
}

TEST_F(TaskCopy, SubmitterThatDoesNotWaitCannotChangeAQueuedAudioTask) {
    // With these set, the submit below returns before the task has run. The pump is called on this
    // same thread, so a submit that waited for it would never return.
    Env("PORT_REALTIME", "1");
    Env("PORT_ASYNC_TASKS", "1");
    Port::OsHooks hooks;
    hooks.runAudioTask = Port_RunAudioTask;
    hooks.copyAudioTask = Port::AudioHle::CopyTask;
    hooks.runAudioTaskCopy = Port::AudioHle::RunTaskCopy;
    Port::SetOsHooks(hooks);

    AcmdList list;
    Fill(list, mFirst, mOut);
    OSTask task{};
    task.t.type = M_AUDTASK;
    task.t.data_ptr = reinterpret_cast<u64*>(const_cast<Acmd*>(list.Data()));
    task.t.data_size = list.Bytes();
    osSpTaskStartGo(&task);
    // Not waited for: the audio thread goes on and builds its next frames into the same list.
    list[0].w1 = Port_AcmdAddr(&list[0], reinterpret_cast<uintptr_t>(mSecond.data()), ACMD_KIND_SAMPLES);
    list[1].w1 = Port_AcmdAddr(&list[1], reinterpret_cast<uintptr_t>(mOtherOut.data()), ACMD_KIND_SAMPLES);
    // The opcode changes as well: a task still reading the original list would skip its load.
    list[0].w0 = A_NOOP << 24;

    Port::PumpZspTasks();
    EXPECT_EQ(mOut, mFirst) << "the task ran as submitted";
    EXPECT_EQ(mOtherOut, std::vector<int16_t>(184, 0));
}

TEST_F(TaskCopy, CopyKeepsTheSpanThatALoadMayRead) {
    Fakes::GuardedBytes bytes(4);
    std::memset(bytes.data(), 0x11, bytes.size());
    AcmdList list;
    // The load asks for sixteen bytes, but only the four in the span may be read.
    list.LoadWithin(0, 16, bytes.data(), ACMD_KIND_BYTES, bytes.begin(), bytes.end());
    const auto copy = Port::AudioHle::CopyTask(list.Data(), list.Bytes());
    // Registered again without a span before the copy runs: the copy still reads only the four bytes.
    list[0].w1 = Port_AcmdAddr(&list[0], reinterpret_cast<uintptr_t>(bytes.data()), ACMD_KIND_BYTES);
    Port::AudioHle::RunTaskCopy(copy.get());
    // The four bytes arrive at offsets 4 to 7, and the other twelve are zero.
    EXPECT_EQ(Bytes(kBase, 16), (std::vector<uint8_t>{0, 0, 0, 0, 0x11, 0x11, 0x11, 0x11, 0, 0, 0, 0, 0, 0, 0, 0}));
}

TEST_F(TaskCopy, CopyOfAListWithoutAddressesRunsItsDmemCommands) {
    // Non-zero beforehand, so that the clear can be seen to have run.
    PutSamples(kBase, std::vector<int16_t>(184, 5));
    AcmdList list;
    list.Clear(0, 368);
    const auto copy = Port::AudioHle::CopyTask(list.Data(), list.Bytes());
    Port::AudioHle::RunTaskCopy(copy.get());
    EXPECT_EQ(Samples(kBase, 184), std::vector<int16_t>(184, 0));
}

} // namespace
