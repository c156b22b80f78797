// Loads a Qt Designer form at run time into an existing dialog, which takes the place of
// the form's top-level widget.
#pragma once

#include <QString>

#include <stdexcept>
#include <string>

class QWidget;

namespace qor {

// A form that cannot be read or built; carries the loader's own message.
class FormLoadError : public std::runtime_error {
public:
    explicit FormLoadError(const std::string& text) : std::runtime_error(text) {}
};

void load_form_into(QWidget* window, const QString& ui_path);

}  // namespace qor
