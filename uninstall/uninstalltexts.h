// The launcher's message texts: four tables of one text per language (0 English, 1 French,
// 2 German, 3 Spanish, 4 Italian), kept in UTF-8 and carried unchanged, misspellings included, as the
// product ships them. Only English is shown.
#pragma once

enum class UninstallText { Caption, ConfirmQuestion, KeepSavegamesQuestion, MissingInformation };

constexpr int kUninstallLanguages = 5;

// The text of that table in that language (0..4); never null, a static string.
const char* UninstallTextOf(UninstallText text, int language);

// English only: the user asked to delete the save games, but the documents folder that holds them
// is not known.
extern const char* const kSavegamesNotDeletedText;
