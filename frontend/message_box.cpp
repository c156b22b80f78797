#include "message_box.h"

namespace qor {

void message_box_no_close(QWidget* parent, const QString& title, const QString& text,
                          QMessageBox::Icon icon) {
    QMessageBox box(parent);
    box.setIcon(icon);
    box.setWindowTitle(title);
    box.setText(text);
    box.setStandardButtons(QMessageBox::Ok);
    box.setWindowFlags(box.windowFlags() & ~Qt::WindowCloseButtonHint);
    // QMessageBox's own setter re-parents the box with fresh dialog flags, which would bring the
    // close button back; the widget's setter changes the modality alone.
    box.QWidget::setWindowModality(Qt::ApplicationModal);
    box.exec();
}

}  // namespace qor
