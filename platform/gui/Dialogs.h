// The platform's standard dialogs. Each is answered by the test hook's
// script while one is running (TestHook.h) and shown to the user otherwise.
#pragma once

#include <optional>
#include <string>

enum class TMsgIcon { None, Information, Warning, Error, Question };

// A message box with an icon and one OK button; an empty caption gives the
// application's title.
void ShowMessageBox(const std::string& Text, TMsgIcon Icon, const std::string& Caption = {});

// A question with Yes and No; true for Yes. Enter picks the default answer.
bool AskYesNo(const std::string& Text, const std::string& Caption = {}, bool DefaultYes = false);

// The open-file dialog. Filter is "Description|pattern;pattern|..." or just a
// pattern; "*.*" stands for every file. Nothing when the user cancels.
std::optional<std::string> PromptForFileName(const std::string& Title, const std::string& Filter,
                                             const std::string& InitialFolder);

// The folder chooser: Qt's directory dialog, folders only, with a title and
// an instruction above it. It starts at the folder chosen last since the
// program started, or at the home folder. Nothing when no folder is chosen.
std::optional<std::string> BrowseForFolder(const std::string& Title, const std::string& Instruction);

// The standard about box: the program's name, its icon and one notice line.
void ShowAboutBox(const std::string& Title, const std::string& Notice);
