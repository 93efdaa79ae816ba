#pragma once

#include "fakes/LiftedBytes.h"
#include "fakes/ScopedEnv.h"
#include "fakes/StderrCapture.h"
#include "fakes/TemporaryFolder.h"
#include "liblumo/bridge/consolevariablebridge.h"
#include "liblumo/bridge/resourcebridge.h"
#include "lumo/config/Config.h"
#include "lumo/config/ConsoleVariable.h"
#include "port/cvar_keys.h"
#include "port/lift/frist_lift.h"
#include "port/text/text3d.h"
#include "port/text/text_format.h"
#include "port/text/text_lookup.h"
#include "port/text/text_state.h"
#include "port/text/unicode_font.h"
#include "port/userfiles/digest.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace TextTesting {

// The same bytes name a species and a type.
inline const std::string kGhostBytes = "\xa5\xb4\xa1\xbc\xa5\xb9\xa5\xc8";

inline std::string Md5Of(const std::string& s) {
    return Port::Md5Hex(reinterpret_cast<const uint8_t*>(s.data()), s.size());
}

// One CSV line of a table with the columns of ai.csv and human.csv (id, md5, addr, ja, en, es, de, pt, ko, fr, it).
inline std::string Line(const std::string& id, const std::string& md5, const std::string& addr,
                        const std::vector<std::string>& texts) {
    std::string line = id + "," + md5 + "," + addr;
    for (size_t i = 0; i < 8; i++) {
        line += "," + (i < texts.size() ? texts[i] : std::string());
    }
    return line + ",\n";
}

inline const std::string kHeader = "id,md5,addr,ja,en,es,de,pt,ko,fr,it,note\n";
inline const std::string kLocalizedHeader = "id,md5,addr,kana,ja,en,es,de,pt,ko,fr,it,note\n";

// A fresh text layer over tables that a test writes into its own application directory, with a console-variable
// store and no archive.
class TextTest : public ::testing::Test {
protected:
    void SetUp() override {
        ResetAll();
        mConfig = std::make_shared<Lumo::Config>(mHome.File("quenlow.cfg.json"), nullptr);
        mCvars = std::make_shared<Lumo::ConsoleVariable>(mConfig);
        CVarSetConsoleVariable(mCvars);
        ResourceSetResourceManager(nullptr);
    }
    void TearDown() override {
        ResetAll();
        CVarSetConsoleVariable(nullptr);
        // A test may have registered an archive; the next one starts without.
        ResourceSetResourceManager(nullptr);
        Port::Lift::SetTables(nullptr);
    }

    static void ResetAll() {
        Port::Text::Reset();
        Port::Font::Reset();
        Port::Text3D::Reset();
    }

    void Table(const std::string& name, const std::string& csv) const {
        Fakes::TemporaryFolder::Write(mHome.Path() / "translations" / name, csv);
    }
    void AppFile(const std::string& relPath, const std::string& bytes) const {
        Fakes::TemporaryFolder::Write(mHome.Path() / relPath, bytes);
    }
    std::string ReadHome(const std::string& relPath) const {
        return Fakes::TemporaryFolder::Read(mHome.Path() / relPath);
    }

    Fakes::TemporaryFolder mHome{"quenlow-text"};
    Fakes::ScopedEnv mLumoHome{"LUMO_HOME", mHome.Path().string()};
    Fakes::ScopedEnv mLanguage{"PORT_LANGUAGE", std::nullopt};
    Fakes::ScopedEnv mNameStyle{"PORT_NAME_STYLE", std::nullopt};
    Fakes::ScopedEnv mTextFont{"PORT_TEXT_FONT", std::nullopt};
    Fakes::ScopedEnv mText3DLog{"PORT_TEXT3D_LOG", std::nullopt};
    std::shared_ptr<Lumo::Config> mConfig;
    std::shared_ptr<Lumo::ConsoleVariable> mCvars;
};

// EUC-JP strings of the game in lifted byte storage: each string's console address resolves to its host copy.
class LiftedStrings {
public:
    void Add(uint32_t addr, const std::string& bytes) {
        std::vector<uint8_t> padded(bytes.begin(), bytes.end());
        padded.resize(64, 0);
        mBytes.Add(addr, std::move(padded));
    }
    void Install() { mBytes.Install(); }
    const char* At(uint32_t addr) const { return reinterpret_cast<const char*>(mBytes.At(addr)); }

private:
    Fakes::LiftedBytes mBytes;
};

} // namespace TextTesting
