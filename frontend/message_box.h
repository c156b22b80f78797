#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace qor {

// Every box of the installer carries this title.
inline const char* const BOX_TITLE = "QOR Installer";
// Opens the text of every failed installation's box; the error's own text follows.
inline const char* const INSTALL_FAILED_PREFIX = "Install failed:\n";

// An application-modal box with one OK button and no close button in its title bar;
// returns once the user has dismissed it (OK or Escape).
void message_box_no_close(QWidget* parent, const QString& title, const QString& text,
                          QMessageBox::Icon icon = QMessageBox::Information);

}  // namespace qor
