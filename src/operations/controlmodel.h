#pragma once
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace trovik {

// The live store of one window's values, keyed by control name ("Text_T_A",
// "Check_Sync", "Option_Mode(3)", "Command1(13)"). Widgets bind to it by object
// name; core code (rules, codecs, settings files, gating) reads and writes it
// without any widget. Change rules run inside the model on every change,
// whoever makes it, and only when a value actually changes.
class ControlModel : public QObject
{
    Q_OBJECT
public:
    enum class Kind { Text, Check, Option, Button, Label, Shape };

    struct Control {
        Kind kind = Kind::Text;
        QString text;     // text box text, caption of a button or label
        int value = 0;    // check box 0/1 (2 grey), option button 0/1
        bool enabled = true;
        bool visible = true;
        quint32 color = 0; // 0xRRGGBB fill or fore colour (status lamps, marked fields); 0 = default
        QString tooltip;
    };

    explicit ControlModel(const QString &windowName, QObject *parent = nullptr);

    const QString &windowName() const { return m_window; }

    // Definition (at construction time of the owning window model).
    void define(const QString &name, Kind kind, const QString &text = {}, int value = 0,
                const QString &tooltip = {});
    // An option array: items name(0)..name(n-1) with their captions; `selected` is checked.
    void defineOptions(const QString &name, const QStringList &captions, int selected = -1);

    bool has(const QString &name) const { return m_controls.contains(name); }
    const Control &control(const QString &name) const;
    QStringList names() const { return m_order; }

    QString text(const QString &name) const { return control(name).text; }
    int value(const QString &name) const { return control(name).value; }
    bool checked(const QString &name) const { return control(name).value == 1; }
    bool enabled(const QString &name) const { return control(name).enabled; }
    bool visible(const QString &name) const { return control(name).visible; }
    quint32 color(const QString &name) const { return control(name).color; }
    // Leading numeric value of a text control (empty or non-numeric = 0).
    double number(const QString &name) const;

    void setText(const QString &name, const QString &text);
    void setValue(const QString &name, int value);
    void setChecked(const QString &name, bool on) { setValue(name, on ? 1 : 0); }
    void setEnabled(const QString &name, bool on);
    void setVisible(const QString &name, bool on);
    void setColor(const QString &name, quint32 rgb);
    // "Off": disabled and unchecked.
    void setOff(const QString &name);

    // Option arrays.
    static QString item(const QString &array, int index);
    int itemCount(const QString &array) const;
    int selected(const QString &array) const; // -1 when no item is set
    void select(const QString &array, int index);

    // Rules: run after the named control's text or value changed.
    using Rule = std::function<void(const QString &name)>;
    void addRule(const QString &name, Rule rule);

signals:
    void valueChanged(const QString &name); // text or value
    void stateChanged(const QString &name); // enabled, visible, colour

private:
    Control &mut(const QString &name);
    void fire(const QString &name);

    QString m_window;
    QHash<QString, Control> m_controls;
    QStringList m_order;
    QHash<QString, std::vector<Rule>> m_rules;
    QHash<QString, int> m_itemCounts;
};

} // namespace trovik
