#include "game/modes/main_menu/main_menu.h"

extern "C" {

Color_RGBA8 gMainMenuRowHighlight = {};
const char* gMainMenuPromptChoices[3] = {};
MainMenuColors gMainMenuColors = {};
MainMenuImage gMainMenuItemImages[MAIN_MENU_ITEMS] = {};
MainMenuRect gMainMenuItemRects[MAIN_MENU_ITEMS] = {};
MainMenuLabel gMainMenuItemLabels[MAIN_MENU_ITEMS] = {};
Color_RGBA8 gMainMenuButtonColor = {};
MainMenuStatusWindow gMainMenuStatusWindow = {};
u32 gMainMenuBackgroundTint = 0;
const char* gMainMenuConfirmTitles[MAIN_MENU_ITEMS] = {};
const char* gMainMenuConfirmTexts[MAIN_MENU_ITEMS] = {};
const char* gMainMenuConfirmTexts2[MAIN_MENU_ITEMS] = {};
u8 gMainMenuTexts[MAIN_MENU_TEXT_BYTES + 1] = {};

// "A cartridge of another region" and, on two lines, that trading with a game of another region is not possible
// yet and that functions such as organizing boxes cannot be used; EUC-JP.
const char sOtherRegionTitle[27] =
    "\xC2\xBE\xA4\xCE\xC3\xCF\xB0\xE8\xA4\xCE\xA5\xAB\xA1\xBC\xA5\xC8\xA5\xEA\xA5\xC3\xA5"
    "\xB8\xA4\xC7\xA4\xB9";
const char sOtherRegionText[88] = "\xC2\xBE\xA4\xCE\xC3\xCF\xB0\xE8\xA4\xCE\xA5\xB2\xA1\xBC\xA5\xE0\xA4\xC8\xA4\xCE\xB8"
                                  "\xF2\xB4\xB9\xA4\xCF\xA4\xDE\xA4\xC0\xA4\xC7\xA4\xAD\xA4\xDE\xA4\xBB\xA4\xF3\n"
                                  "\xA5\xDC\xA5\xC3\xA5\xAF\xA5\xB9\xA4\xCE\xC0\xB0\xCD\xFD\xA4\xCA\xA4\xC9\xA4\xCE\xB5"
                                  "\xA1\xC7\xBD\xA4\xCF\xBB\xC8\xA4\xA6\xA4\xB3\xA4\xC8\xA4\xAC\xA4\xC7\xA4\xAD\xA4\xDE"
                                  "\xA4\xBB\xA4\xF3";

const char* MainMenu_Text(s32 offset) {
    if (offset < 0 || offset >= MAIN_MENU_TEXT_BYTES) {
        return nullptr;
    }
    return reinterpret_cast<const char*>(gMainMenuTexts + offset);
}

} // extern "C"
