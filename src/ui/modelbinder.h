#pragma once
#include "operations/controlmodel.h"

class QWidget;

namespace trovik {

// Binds widgets to a ControlModel by object name, both ways: every child of
// `root` whose objectName is a control of the model shows that control's text
// or value, enabled and visible state, colour and tooltip, and user edits go
// back into the model (where the change rules run). One binder for every window.
//
//  QLineEdit, QPlainTextEdit  text            QCheckBox     value 0/1/2
//  QRadioButton "Name(i)"     option item     QPushButton   caption
//  QLabel, QGroupBox          caption/title   other widgets enabled/visible only
//  A control of kind Shape shows its colour as the widget's fill.
class ModelBinder
{
public:
    static void bind(QWidget *root, ControlModel &model);
    static void bindWidget(QWidget *widget, ControlModel &model);
};

} // namespace trovik
