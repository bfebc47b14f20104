/*
 * Keeps widgets and a ControlModel in step by object name, both ways. bindWidget copies the
 * control's current value and state into the widget once. It then connects the model's
 * valueChanged and stateChanged signals so that later changes redraw only the widget whose name
 * matches, and it connects the widget's user-edit signals back into the model. showValue and
 * showState write only where the widget differs from the model, so a model change caused by the
 * widget's own edit does not reset its text or cursor. bind applies bindWidget to every descendant
 * of a root.
 */
#include "ui/modelbinder.h"

#include "ui/numberinput.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QColor>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>

namespace trovik {

namespace {

// Copies the control's text or value into whichever widget type w is; widget types not listed here
// are left alone.
void showValue(QWidget *w, const ControlModel &model, const QString &name)
{
    const ControlModel::Control &c = model.control(name);
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        if (edit->text() != c.text) {
            // Keeps the cursor where the user had it, clamped to the new text's length: a cursor
            // at 7 in a text replaced by "120" ends at 3.
            const int pos = edit->cursorPosition();
            edit->setText(c.text);
            edit->setCursorPosition(qMin(pos, static_cast<int>(c.text.size())));
        }
    } else if (auto *radio = qobject_cast<QRadioButton *>(w)) {
        // Any non-zero value checks the radio button.
        const bool on = c.value != 0;
        if (radio->isChecked() != on) {
            // An exclusive group refuses to uncheck its checked button directly.
            const bool exclusive = radio->autoExclusive();
            radio->setAutoExclusive(false);
            radio->setChecked(on);
            // The group's previous exclusivity is restored at once, so the group behaves as before
            // for the user.
            radio->setAutoExclusive(exclusive);
        }
        // The model's text becomes the caption only while the widget has none, so a caption set in
        // code is kept.
        if (!c.text.isEmpty() && radio->text().isEmpty())
            radio->setText(c.text);
    } else if (auto *check = qobject_cast<QCheckBox *>(w)) {
        // Value 0 is unchecked, 1 is checked, and any other value shows the partial mark, e.g. 2.
        const Qt::CheckState s = c.value == 0 ? Qt::Unchecked
                                 : c.value == 1 ? Qt::Checked : Qt::PartiallyChecked;
        if (check->checkState() != s)
            check->setCheckState(s);
        if (!c.text.isEmpty() && check->text().isEmpty())
            check->setText(c.text);
    } else if (auto *button = qobject_cast<QPushButton *>(w)) {
        if (button->text() != c.text)
            button->setText(c.text);
    } else if (auto *label = qobject_cast<QLabel *>(w)) {
        // A Shape label shows only a colour fill, set in showState, so its text is not touched.
        if (c.kind != ControlModel::Kind::Shape && label->text() != c.text)
            label->setText(c.text);
    } else if (auto *box = qobject_cast<QGroupBox *>(w)) {
        // An empty model text keeps the box's existing title.
        if (!c.text.isEmpty() && box->title() != c.text)
            box->setTitle(c.text);
    }
}

void showState(QWidget *w, const ControlModel &model, const QString &name)
{
    const ControlModel::Control &c = model.control(name);
    // WA_ForceDisabled is the widget's own enabled flag, whatever its parent says.
    if (w->testAttribute(Qt::WA_ForceDisabled) == c.enabled)
        w->setEnabled(c.enabled);
    // isHidden() equal to visible means widget and model disagree, e.g. a hidden widget whose
    // control is visible gets shown.
    if (w->isHidden() == c.visible)
        w->setVisible(c.visible);
    // An empty model tooltip never clears a tooltip already set.
    if (!c.tooltip.isEmpty() && w->toolTip() != c.tooltip)
        w->setToolTip(c.tooltip);
    if (c.kind == ControlModel::Kind::Text) {
        // A marked text box (a value that is no number) shows its text in the
        // colour; 0 gives it back the palette it inherits.
        const char *marked = "trovikMarkedColor";
        // The applied colour is remembered in a dynamic property, so the palette is rebuilt only
        // when the colour actually changes.
        if (c.color != 0 && w->property(marked).toUInt() != c.color) {
            QPalette pal = w->palette();
            pal.setColor(QPalette::Active, QPalette::Text, QColor::fromRgb(c.color));
            pal.setColor(QPalette::Inactive, QPalette::Text, QColor::fromRgb(c.color));
            w->setPalette(pal);
            w->setProperty(marked, c.color);
        } else if (c.color == 0 && w->property(marked).toUInt() != 0) {
            w->setPalette(QPalette());
            w->setProperty(marked, 0u);
        }
    } else if (c.color != 0) { // 0 is the widget's own colour
        const QColor colour = QColor::fromRgb(c.color);
        if (c.kind == ControlModel::Kind::Shape) {
            // colour.name() gives the #rrggbb form the style sheet needs; the grey border outlines
            // the filled shape.
            w->setStyleSheet(QStringLiteral("background-color: %1; border: 1px solid #404040;")
                                 .arg(colour.name()));
        } else {
            QPalette pal = w->palette();
            // Both roles are set so that labels (WindowText) and buttons (ButtonText) take the
            // colour.
            pal.setColor(QPalette::WindowText, colour);
            pal.setColor(QPalette::ButtonText, colour);
            w->setPalette(pal);
        }
    }
}

} // namespace

// Widgets whose name is not a control are skipped. The QPointer turns null if w is destroyed, and
// w as connection context also drops the connections then, so no lambda reaches a deleted widget.
void ModelBinder::bindWidget(QWidget *w, ControlModel &model)
{
    const QString name = w->objectName();
    if (!model.has(name))
        return;
    QPointer<QWidget> guard(w);
    showValue(w, model, name);
    showState(w, model, name);

    // Every bound widget hears every change and filters by its own name.
    QObject::connect(&model, &ControlModel::valueChanged, w, [guard, &model, name](const QString &changed) {
        if (guard && changed == name)
            showValue(guard, model, name);
    });
    QObject::connect(&model, &ControlModel::stateChanged, w, [guard, &model, name](const QString &changed) {
        if (guard && changed == name)
            showState(guard, model, name);
    });

    // Only textEdited, which fires on user typing, feeds the model; the setText in showValue does
    // not trigger it, so model updates do not echo back.
    if (auto *edit = qobject_cast<QLineEdit *>(w)) {
        NumberInput::installFor(edit);
        QObject::connect(edit, &QLineEdit::textEdited, &model, [&model, name](const QString &text) {
            model.setText(name, text);
        });
    } else if (auto *radio = qobject_cast<QRadioButton *>(w)) {
        // Splits names like "Opt_keepa(1)" into the list name "Opt_keepa" and item 1; the static
        // regex is compiled once for all radios.
        static const QRegularExpression itemName(QStringLiteral("^(.*)\\((\\d+)\\)$"));
        const QRegularExpressionMatch m = itemName.match(name);
        QObject::connect(radio, &QRadioButton::toggled, &model, [&model, name, m](bool on) {
            // Only the newly checked radio reports; the one its group unchecks stays silent, so
            // one choice gives one model update.
            if (!on)
                return;
            // If the name has the item form and the model has items under that list name, the item
            // index is selected; otherwise the radio's own control is set to 1.
            if (m.hasMatch() && model.itemCount(m.captured(1)) > 0)
                model.select(m.captured(1), m.captured(2).toInt());
            else
                model.setValue(name, 1);
        });
    } else if (auto *check = qobject_cast<QCheckBox *>(w)) {
        QObject::connect(check, &QCheckBox::stateChanged, &model, [&model, name](int state) {
            // Maps Qt's check state back onto the model's 0/1/2 scale, the inverse of showValue.
            model.setValue(name, state == Qt::Checked ? 1 : state == Qt::Unchecked ? 0 : 2);
        });
    }
}

void ModelBinder::bind(QWidget *root, ControlModel &model)
{
    // findChildren searches recursively, so widgets inside group boxes are covered; widgets
    // created later need another bind or bindWidget call.
    const QList<QWidget *> children = root->findChildren<QWidget *>();
    for (QWidget *w : children)
        bindWidget(w, model);
}

} // namespace trovik
