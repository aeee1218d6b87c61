/*
 * Holds the user-visible texts in a compile-time table sorted by id, with a German and an English
 * text per entry. Find binary-searches the table with std::lower_bound. Get picks the language
 * with IsGerman, and Has only reports whether an entry exists. A static_assert checks the order at
 * compile time, so an entry added out of place stops the build instead of becoming unreachable.
 */
#include "platform/Strings.h"

#include <algorithm>
#include <iterator>

namespace quenvar {
namespace {

// id is an int so that the StringId constants compare with it directly; both pointers refer to
// string literals, which live for the whole program.
struct Entry {
  int id;
  const char* german;
  const char* english;
};

// Sorted by id. Later subsystems add their texts here.
constexpr Entry kTable[] = {
    {StringId::StartupFailed, "Das Programm konnte nicht gestartet werden.",
     "The program could not be started."},
    {StringId::DocumentTemplate,
     "Quenvar\n\nMorvel\nMorvel Files (*.ini)\n.ini\nMorvel.Document\nMorvel.Document",
     "Quenvar\n\nMorvel\nMorvel Files (*.ini)\n.ini\nMorvel.Document\nMorvel.Document"},
    {StringId::DataTypeNotSupported, "Der Datentyp wird nicht unterstützt. ",
     "Data type not supported. "},
    {StringId::NoWriteAccess, "Kein Schreibzugriff für aktuellen Parameter.",
     "No write access to this parameter."},
    {StringId::ParameterNotFound, "Parameter nicht gefunden: ", "Parameter not found: "},
    {StringId::SectionNotFound, "Sektion nicht gefunden: ", "Section not found: "},
    {StringId::DeviceParametersTitle, "Geräteparameter - Quenvar", "Device parameters - Quenvar"},
    {StringId::SingleMeasurement, "Einzelmessung", "Single measurement"},
    {StringId::ContinuousMeasurement, "Dauermessung", "Continuous measurement"},
    {StringId::ModbusError, "Modbus Fehler", "Modbus error"},
    {StringId::ReadParameter, "Parameter lesen", "Read parameter"},
    {StringId::ErrorWritingParameter, "Fehler beim Schreiben von Parameter: ",
     "Error writing parameter: "},
    {StringId::OverviewTitle, "\xC3\x9C" "bersicht - Quenvar", "Overview - Quenvar"},
    {StringId::RestartForLanguage,
     "Bitte starten Sie die Anwendung neu, damit die \xC3\x84nderungen wirksam werden.",
     "Please restart the application for the changes to take effect."},
    {StringId::ApplicationTitle, "Quenvar", "Quenvar"},
    {StringId::CatalogueNotFound, "Parameterkatalog nicht gefunden: %s",
     "Parameter catalogue not found: %s"},
    {StringId::CatalogueUnreadable, "Parameterkatalog kann nicht gelesen werden: %s",
     "Cannot read the parameter catalogue: %s"},
    {StringId::CatalogueFolderCycle,
     "Ordner \"%s\" enth\xC3\xA4lt sich selbst; der wiederholte Eintrag bleibt leer.",
     "Folder \"%s\" contains itself; the repeated entry is left empty."},
    {StringId::CatalogueTooDeep,
     "Ordner \"%s\" liegt tiefer als %d Ebenen; er bleibt leer.",
     "Folder \"%s\" lies deeper than %d levels; it is left empty."},
    {StringId::CatalogueTooLarge,
     "Der Parameterkatalog hat zu viele Eintr\xC3\xA4ge; ab \"%s\" wurde nichts mehr gelesen.",
     "The parameter catalogue has too many entries; nothing was read from \"%s\" on."},
    {StringId::CatalogueUnknownAccess,
     "Parameter %s: unbekannte Zugriffsart \"%s\"; er wird weder gelesen noch geschrieben.",
     "Parameter %s: unknown access type \"%s\"; it is neither read nor written."},
    {StringId::CatalogueTooManyValues,
     "Parameter %s: %d Wertetexte sind zu viele; nur die ersten %d werden verwendet.",
     "Parameter %s: %d value texts are too many; only the first %d are used."},
    {StringId::CliUsage,
     "Aufruf: quenvar-cli [--catalogue DATEI] [--lang de|en] BEFEHL\n"
     "Befehle:\n"
     "  tree                          Ordnerbaum des Parameterkatalogs\n"
     "  describe ID|NAME              Beschreibung eines Parameters\n"
     "  convert ID --raw HEX          Rohwert eines Parameters als Text\n"
     "  convert ID --text TEXT        Text eines Parameters als Rohwert\n",
     "Usage: quenvar-cli [--catalogue FILE] [--lang de|en] COMMAND\n"
     "Commands:\n"
     "  tree                          folder tree of the parameter catalogue\n"
     "  describe ID|NAME              description of one parameter\n"
     "  convert ID --raw HEX          a parameter's raw value as text\n"
     "  convert ID --text TEXT        a parameter's text as raw value\n"},
    {StringId::CliUnknownCommand, "Unbekannter Befehl: %s", "Unknown command: %s"},
    {StringId::CliMissingArgument, "%s: Angabe fehlt", "%s: argument missing"},
    {StringId::CliBadOption, "Unbekannte oder unvollst\u00e4ndige Option: %s",
     "Unknown or incomplete option: %s"},
    {StringId::CliBadHex, "Kein Hexadezimalwert mit h\u00f6chstens 32 Bit: %s",
     "Not a hexadecimal value of at most 32 bits: %s"},
    {StringId::CliTextRejected, "Der Text \"%s\" ist f\u00fcr Parameter %u nicht g\u00fcltig.",
     "The text \"%s\" is not valid for parameter %u."},
    {StringId::NotConnected, "Keine Verbindung zum Gerät.", "Not connected to the device."},
};

// A new entry goes by its numeric id: ApplicationTitle (57344) sits after RestartForLanguage (215)
// and before CatalogueNotFound (61001). Where a text holds conversions such as %s, %d or %u, both
// languages carry the same conversions in the same order, so one argument list fits either text.
// New entries must keep to this.
static_assert(std::is_sorted(std::begin(kTable), std::end(kTable),
                             [](const Entry& a, const Entry& b) { return a.id < b.id; }),
              "the string table must stay sorted by id");

// lower_bound finds the first entry whose id is not less than the key, and the id check then
// rejects a neighbour: id 141, between 140 and 142, gives nullptr. The static_assert allows two
// equal ids, but only the first of them could ever be found.
const Entry* Find(int id) {
  auto it = std::lower_bound(std::begin(kTable), std::end(kTable), id,
                             [](const Entry& e, int key) { return e.id < key; });
  return it != std::end(kTable) && it->id == id ? it : nullptr;
}

}  // namespace

// The chosen pointer is copied into a new std::string. Any language value other than
// kLanguageGerman gets the English text, so kLanguageEnglish and 0 return the same text, and an
// unknown id returns empty for every language.
std::string Strings::Get(int id, int language) {
  const Entry* e = Find(id);
  if (!e) return {};
  return IsGerman(language) ? e->german : e->english;
}

// Lets a caller tell apart an id without an entry, since Get returns an empty string for it
// instead of reporting the failure.
bool Strings::Has(int id) { return Find(id) != nullptr; }

}  // namespace quenvar
