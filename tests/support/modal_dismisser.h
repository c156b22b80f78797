// Answers the modal windows that open while it lives: notes each one, then closes it.
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <functional>
#include <vector>

namespace qor_test {

struct SeenModal {
    QString class_name;
    QString title;
    QString text;  // a message box's text
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    int button_count = 0;
    Qt::WindowFlags flags;
    Qt::WindowModality modality = Qt::NonModal;
    QWidget* parent = nullptr;
    bool answered = true;  // false: the answer left it open and the dismisser had to close it
};

class ModalDismisser {
public:
    using Answer = std::function<void(QWidget* modal)>;
    using Filter = std::function<bool(QWidget* modal)>;

    static void accept(QWidget* modal) {
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            if (QAbstractButton* ok = box->button(QMessageBox::Ok)) {
                ok->click();
            } else {
                box->accept();
            }
        } else if (auto* dialog = qobject_cast<QDialog*>(modal)) {
            dialog->accept();
        }
    }

    static void press_escape(QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); }
    static bool any_modal(QWidget*) { return true; }
    // Leaves other modal windows, such as a progress dialog, to the code that shows them.
    static bool message_boxes_only(QWidget* modal) { return qobject_cast<QMessageBox*>(modal) != nullptr; }

    explicit ModalDismisser(Answer answer = accept, Filter filter = any_modal)
        : answer_(std::move(answer)), filter_(std::move(filter)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { tick(); });
        timer_.start(5);
    }

    const std::vector<SeenModal>& seen() const { return seen_; }

private:
    // Ticks given to an answer before the dismisser closes the window itself.
    static constexpr int PATIENCE_TICKS = 40;

    void tick() {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr || !filter_(modal)) return;
        if (modal != current_) {
            current_ = modal;
            waited_ = 0;
            seen_.push_back(describe(modal));
            answer_(modal);
        } else if (++waited_ > PATIENCE_TICKS) {
            seen_.back().answered = false;
            if (auto* dialog = qobject_cast<QDialog*>(modal))
                dialog->done(QDialog::Rejected);
            else
                modal->close();
        }
    }

    static SeenModal describe(QWidget* modal) {
        SeenModal seen;
        seen.class_name = QString::fromLatin1(modal->metaObject()->className());
        seen.title = modal->windowTitle();
        seen.flags = modal->windowFlags();
        seen.modality = modal->windowModality();
        seen.parent = modal->parentWidget();
        if (auto* box = qobject_cast<QMessageBox*>(modal)) {
            seen.text = box->text();
            seen.icon = box->icon();
            seen.buttons = box->standardButtons();
            seen.button_count = box->buttons().size();
        }
        return seen;
    }

    Answer answer_;
    Filter filter_;
    QTimer timer_;
    QPointer<QWidget> current_;
    int waited_ = 0;
    std::vector<SeenModal> seen_;
};

}  // namespace qor_test
