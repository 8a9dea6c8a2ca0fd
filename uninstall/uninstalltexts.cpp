/*
 * Looks up a message by kind and language in constant tables. UninstallTextOf first brings the
 * language into range, then picks the table by kind and returns a pointer into static storage,
 * which callers must not free.
 */
#include "uninstall/uninstalltexts.h"

namespace {

// The position in the table is the language number, so the order must match in all four tables. A
// missing entry would compile and leave a null pointer at the end.
const char* const kCaptions[kUninstallLanguages] = {
    "Uninstall Larkspur Wardens",   "Désinstaller Larkspur Wardens",        "Larkspur Wardens deinstallieren",
    "Desinstalar Larkspur Wardens", "Disinstallazione di Larkspur Wardens",
};

const char* const kConfirmQuestions[kUninstallLanguages] = {
    "Are you sure that you want to uninstall Larkspur Wardens?",
    "Etes-vous sûr de vouloir désinstaller Larkspur Wardens?",
    "Möchten Sie Larkspur Wardens wirklich deinstallieren?",
    "¿Seguro que quieres desinstalar Larkspur Wardens?",
    "Sei sicuro di voler disinstallare Larkspur Wardens?",
};

const char* const kKeepSavegamesQuestions[kUninstallLanguages] = {
    "Do you wish to keep your savegames?",
    "Voulez-vous conserver vos sauvegardes ?",
    "Wollen Sie die gespeicherten Spielstände behalten?",
    "¿Quieres conservar las partidas guardadas?",
    "Vuoi conservare i tuoi salvataggi?",
};

// Two adjacent literals without a comma join into one text of two lines, so ten literals make five
// entries. A comma after a "\n" line would split its text and give more entries than the array
// holds.
const char* const kMissingInformationTexts[kUninstallLanguages] = {
    "Neccesary uninstallation information does not exist.\n"
    "You need to reinstall Larkspur Wardens before you can uninstall.",
    "'Les informations requises concernant la désinstallation n'existent pas.\n"
    "Vous devez réinstaller Larkspur Wardens avant de pouvoir le désinstaller.",
    "'Erforderliche Deinstallations-Informationen existieren nicht.\n"
    "Sie müssen das Spiel neu installieren bevor Sie es deinstallieren können",
    "'La información necesaria para desinstalar no exixte.\n"
    "Necesitas reinstalar Larkspur Wardens antes de poderlo desinstalar",
    "'Le informazioni di disinstallazione richieste non esistono.\n"
    "Devi reinstallare Larkspur Wardens prima di poterlo rimuovere",
};

}  // namespace

const char* UninstallTextOf(UninstallText text, int language) {
  // Languages outside 0 to 4 fall back to English: both -1 and 5 become 0, so the index stays
  // inside the tables.
  if (language < 0 || language >= kUninstallLanguages) language = 0;
  switch (text) {
    case UninstallText::Caption:
      return kCaptions[language];
    case UninstallText::ConfirmQuestion:
      return kConfirmQuestions[language];
    case UninstallText::KeepSavegamesQuestion:
      return kKeepSavegamesQuestions[language];
    case UninstallText::MissingInformation:
      return kMissingInformationTexts[language];
  }
  // Reached just for a value that is no named enumerator, such as one made by a cast; it keeps the
  // result non-null.
  return kCaptions[0];
}

const char* const kSavegamesNotDeletedText =
    "Your savegames were not deleted: the documents folder that holds them is not known.";
