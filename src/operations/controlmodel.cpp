/*
 * Keeps one window's controls in a hash keyed by name, with a separate list holding the order in
 * which names were first defined. An option array is a run of items named "array(i)" plus a stored
 * item count. Every setter changes a field only when the new value differs, so writing the same
 * value again is silent. Text and value changes emit valueChanged and then run the rules added for
 * that name; enabled, visible and colour changes emit only stateChanged. Reading or writing an
 * undefined name aborts through qFatal, so each control must be defined before it is used.
 */
#include "operations/controlmodel.h"

#include "common/textnum.h"

#include <QDebug>

namespace trovik {

ControlModel::ControlModel(const QString &windowName, QObject *parent)
    : QObject(parent), m_window(windowName)
{
}

void ControlModel::define(const QString &name, Kind kind, const QString &text, int value,
                          const QString &tooltip)
{
    // Redefining a name keeps its first place in the order but replaces the whole entry, so
    // enabled, visible and colour go back to their defaults.
    if (!m_controls.contains(name))
        m_order.append(name);
    Control c;
    c.kind = kind;
    c.text = text;
    c.value = value;
    c.tooltip = tooltip;
    m_controls.insert(name, c);
}

void ControlModel::defineOptions(const QString &name, const QStringList &captions, int selected)
{
    for (int i = 0; i < captions.size(); ++i)
        define(item(name, i), Kind::Option, captions.at(i), i == selected ? 1 : 0);
    // Example: captions {"Temp", "TTFF"} with selected 1 define "Option1(0)" at 0 and "Option1(1)"
    // at 1, and store a count of 2.
    m_itemCounts.insert(name, static_cast<int>(captions.size()));
}

const ControlModel::Control &ControlModel::control(const QString &name) const
{
    auto it = m_controls.constFind(name);
    if (it == m_controls.constEnd()) {
        qFatal("ControlModel %s: unknown control %s", qPrintable(m_window), qPrintable(name));
    }
    return *it;
}

ControlModel::Control &ControlModel::mut(const QString &name)
{
    auto it = m_controls.find(name);
    if (it == m_controls.end()) {
        qFatal("ControlModel %s: unknown control %s", qPrintable(m_window), qPrintable(name));
    }
    return *it;
}

double ControlModel::number(const QString &name) const
{
    return leadingNumber(text(name));
}

void ControlModel::fire(const QString &name)
{
    // The signal goes out before the rules run; a rule that calls a setter fires again for the
    // name it changes.
    emit valueChanged(name);
    auto it = m_rules.constFind(name);
    if (it == m_rules.constEnd())
        return;
    // Copy: a rule may add rules (it never should, but stay safe).
    const std::vector<Rule> rules = *it;
    for (const Rule &rule : rules)
        rule(name);
}

void ControlModel::setText(const QString &name, const QString &text)
{
    Control &c = mut(name);
    if (c.text == text)
        return;
    c.text = text;
    fire(name);
}

void ControlModel::setValue(const QString &name, int value)
{
    Control &c = mut(name);
    if (c.value == value)
        return;
    c.value = value;
    fire(name);
}

void ControlModel::setEnabled(const QString &name, bool on)
{
    Control &c = mut(name);
    if (c.enabled == on)
        return;
    c.enabled = on;
    emit stateChanged(name);
}

void ControlModel::setVisible(const QString &name, bool on)
{
    Control &c = mut(name);
    if (c.visible == on)
        return;
    c.visible = on;
    emit stateChanged(name);
}

void ControlModel::setColor(const QString &name, quint32 rgb)
{
    Control &c = mut(name);
    if (c.color == rgb)
        return;
    c.color = rgb;
    emit stateChanged(name);
}

void ControlModel::setOff(const QString &name)
{
    setEnabled(name, false);
    setValue(name, 0);
}

QString ControlModel::item(const QString &array, int index)
{
    // For example, ("Option_Mode", 3) gives "Option_Mode(3)".
    return array + QLatin1Char('(') + QString::number(index) + QLatin1Char(')');
}

int ControlModel::itemCount(const QString &array) const
{
    return m_itemCounts.value(array, 0);
}

int ControlModel::selected(const QString &array) const
{
    // Only an item holding exactly 1 counts, and the first such item in index order wins.
    const int n = itemCount(array);
    for (int i = 0; i < n; ++i)
        if (value(item(array, i)) == 1)
            return i;
    return -1;
}

void ControlModel::select(const QString &array, int index)
{
    const int n = itemCount(array);
    // The chosen item is set before the others are cleared, so its rules run while the previous
    // item still reads 1. An index outside 0..n-1, such as -1, just clears every item.
    if (index >= 0 && index < n)
        setValue(item(array, index), 1);
    for (int i = 0; i < n; ++i)
        if (i != index)
            setValue(item(array, i), 0);
}

void ControlModel::addRule(const QString &name, Rule rule)
{
    m_rules[name].push_back(std::move(rule));
}

} // namespace trovik
