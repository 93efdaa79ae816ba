#pragma once

// A mode's windows drawn into a display list of their own, over a fresh game, with the scripted UI and text
// services recording what the drawing asks of them: prints, colours and pictures.

#include "../ui/UiChromeFixture.h"
#include "fakes/ServiceLog.h"
#include "fakes/TextServices.h"
#include "fakes/UiServices.h"

#include "game/composition/game_modules.h"
#include "game/modes/tobik_save/tobik_save.h"
#include "game/runtime/memory/memory_main.h"

#include <functional>
#include <string>

namespace ChromeTesting {

class ModeDrawTest : public ChromeTest {
protected:
    void SetUp() override {
        Game::Reset();
        Memory_InitPools();
        ChromeTest::SetUp();
    }
    void TearDown() override {
        ChromeTest::TearDown();
        Game::Reset();
    }
    // One drawing, in a list and a service log of its own.
    void Draw(const std::function<void()>& draw) {
        gGfxBuffer.displayListHead = mList.data();
        mServices.Clear();
        draw();
    }
    // The environment colour a print at "x,y" was made in.
    std::string EnvOfPrintAt(const std::string& at) const {
        std::string env = "none";
        for (const std::string& c : mServices.Calls()) {
            if (c.rfind("env ", 0) == 0) {
                env = c.substr(4);
            } else if (c.rfind("print " + at + " ", 0) == 0) {
                return env;
            }
        }
        return "no print at " + at;
    }
    // A window as it stands once its opening animation has run.
    static void Open(Window& window) {
        window.animTimer = 6;
        Window_UpdateAnimation(&window);
    }

    Fakes::ServiceLog mServices;
    Fakes::UiServices mUi{mServices};
    Fakes::TextServices mText{mServices};
};

} // namespace ChromeTesting
