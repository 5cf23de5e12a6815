#pragma once

#include <QString>
#include <optional>

namespace ciarlino {

// The Name of the installed desktop entry with this id ("org.gnome.Calendar" or
// "firefox", with or without ".desktop"), looked up in the applications folders
// of XDG_DATA_HOME and XDG_DATA_DIRS. The id comes from another program: only
// ids of letters, digits, '.', '_' and '-' not starting with '.' are looked up,
// so it can never name a path outside those folders. Answers are remembered.
std::optional<QString> nomeDaVoceDesktop(const QString& voce);

// The Name key of the [Desktop Entry] group of a desktop file's contents.
std::optional<QString> nomeInVoceDesktop(const QByteArray& contenuto);

}  // namespace ciarlino
