#pragma once

#include <QMessageBox>
#include <QString>

class QWidget;

namespace qor {

// An application-modal box with one OK button and no close button in its title bar;
// returns once the user has dismissed it (OK or Escape).
void message_box_no_close(QWidget* parent, const QString& title, const QString& text,
                          QMessageBox::Icon icon = QMessageBox::Information);

}  // namespace qor
