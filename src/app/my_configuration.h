#pragma once

#include <QString>

class QPrinter;
class QWidget;

// Settings export and import (settings database files) and the configuration sheet.
// The dialogs are sheets of the given window (the settings window), application-modal without one.
namespace MyConfiguration {

// Lets the user choose where to save (Desktop, "ZELT.AppSettings.db") and writes the stored settings
// there as a new settings file, without the mail passwords and the confirmation secret; edits not yet
// saved are not part of it. A target that is one of the program's own files is refused with a notice
// (zelt::app::refuseLiveFile). False when cancelled, refused or the file could not be written (logged,
// shown).
bool ExportAppSettingsDB(QWidget *parent = nullptr);

// Lets the user choose a settings database file. The file is only read (MyIdentity::ReadSettingsFile):
// when its row "ID" holds the program's full name and every other row is a known setting in a form the
// settings window can store (MyIdentity::StorableValue), those values, with this installation's own
// passwords and secret in place of the file's, are written into a new live settings file and loaded
// (MyIdentity::ConfigLoad); a mail password stays only while the file leaves its account's server,
// port and user name as they are, and is empty otherwise. Any other file changes nothing and brings the
// "Authenticity check failed !" notice, and one of the program's own files is refused with a notice
// before it is read (zelt::app::refuseLiveFile). False when cancelled, when the file does not exist or
// when it was refused.
bool ImportAppSettingsDB(QWidget *parent = nullptr);
// The import of one file, without the file dialog.
bool ImportAppSettingsDBFrom(const QString &path, QWidget *parent = nullptr);

// The configuration sheet: a header line, then "key: value" per key of the configuration in memory,
// each line ended by "\n"; the mail passwords appear as "********".
QString ConfigurationSheet();

// Shows the printer dialog and, unless cancelled, prints the sheet in Courier 10 pt.
bool PrintConfigurationSheet(QWidget *parent = nullptr);
// Prints the sheet on a printer already set up.
void PrintConfigurationSheetOn(QPrinter &printer);

// Lets the user choose a file (Desktop, "ZELT.Configuration.txt") and writes the sheet to it as UTF-8;
// one of the program's own files is refused with a notice. False when cancelled, refused or the file
// could not be written (logged, shown).
bool SaveConfigurationSheet(QWidget *parent = nullptr);

} // namespace MyConfiguration
