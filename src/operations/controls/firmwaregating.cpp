/*
 * Turns the identified logger's software version and capabilities into enable, show, check and
 * select changes on up to three window models. These changes are held as tables of operations fed
 * through one apply function. The baseline table runs first and re-enables and re-shows the gated
 * controls. Then, outside admin mode, each version row whose threshold the software sorts below is
 * applied in table order, so later operations override earlier ones. After that the record-length
 * rule and the camera and updater choices run whatever the admin mode; the result says whether
 * whole-page reads are allowed.
 */
#include "operations/controls/firmwaregating.h"

#include "operations/controlmodel.h"

namespace trovik {

namespace {

// Picks which of the three models in GatingTargets an operation addresses.
enum class Win { Main, Config, Setup };
enum class Act {
    Enable,
    Disable,
    Show,
    Hide,
    Off,        // disabled and unchecked
    OnLocked,   // disabled and checked
    Select,     // select item `arg` of the option array
    DisableEmpty,
    NoPageRead, // whole-page reads not supported
};

// One table entry; arg is read only by Select, as the item index.
struct Op {
    Win win;
    const char *name;
    Act act;
    int arg = 0;
};

// Always applied first.
const Op kBaseline[] = {
    {Win::Main, "Check_Sync", Act::Enable},     {Win::Main, "Check_On", Act::Enable},
    {Win::Main, "Check_Black", Act::Enable},    {Win::Main, "Check_2nd", Act::Enable},
    {Win::Main, "Check_Log", Act::Enable},      {Win::Main, "Label9", Act::Enable},
    {Win::Main, "Option1(0)", Act::Enable},     {Win::Main, "Option1(1)", Act::Enable},
    {Win::Main, "Option2(0)", Act::Enable},     {Win::Main, "Option2(1)", Act::Enable},
    {Win::Main, "Check_Velo", Act::Enable},     {Win::Main, "Check_End", Act::Enable},
    {Win::Main, "But_Updater", Act::Enable},
    {Win::Config, "Text2", Act::Enable},        {Win::Config, "Text3", Act::Enable},
    {Win::Config, "Text4", Act::Enable},        {Win::Config, "Check_GPSCHARGE", Act::Enable},
    {Win::Config, "Check_Logbat", Act::Enable}, {Win::Config, "Check_Charge", Act::Enable},
    {Win::Config, "Check_Eph", Act::Enable},    {Win::Config, "Check_Lowc", Act::Enable},
    {Win::Config, "Check_GLONASS", Act::Enable}, {Win::Config, "Check_GLP", Act::Enable},
    {Win::Config, "Check_Vib", Act::Enable},    {Win::Config, "Check_Geo", Act::Enable},
    {Win::Setup, "Check_No_Pageread", Act::Enable},
    {Win::Config, "Option_Mode(0)", Act::Show}, {Win::Config, "Option_Mode(1)", Act::Show},
    {Win::Config, "Option_Mode(2)", Act::Show}, {Win::Config, "Option_Mode(3)", Act::Show},
    {Win::Config, "Option_Mode(4)", Act::Show},
    // Made visible only; its enabled state is left as an older logger left it.
    {Win::Setup, "Check_usemem", Act::Show},
    {Win::Main, "Label_memvolt", Act::Show},    {Win::Main, "Label9", Act::Show},
    {Win::Main, "Option1(0)", Act::Show},       {Win::Main, "Option1(1)", Act::Show},
    {Win::Main, "Option2(0)", Act::Show},       {Win::Main, "Option2(1)", Act::Show},
    {Win::Main, "But_GPS", Act::Show},          {Win::Main, "Label5", Act::Show},
    {Win::Main, "Opt_keepa(0)", Act::Show},     {Win::Main, "Opt_keepa(1)", Act::Show},
};

// Rows are cumulative: software "3.6" sorts before every threshold from "3.7" to "6.3", so it gets
// all of those rows but not "3.5" or the older ones.
struct GatingRow {
    const char *below; // applies when the version text sorts before this
    std::initializer_list<Op> ops;
};

// In this order; each row only without admin mode.
const GatingRow kGatingRows[] = {
    {"2.3", {{Win::Main, "Check_Sync", Act::Off}, {Win::Main, "Check_On", Act::Off},
             {Win::Config, "Text2", Act::Disable}, {Win::Config, "Text3", Act::Disable},
             {Win::Config, "Text4", Act::Disable}}},
    {"2.4", {{Win::Main, "Check_Black", Act::Off}, {Win::Main, "Check_Log", Act::Off},
             {Win::Main, "Option1", Act::Select, 1}, {Win::Main, "Option2", Act::Select, 1},
             {Win::Main, "Label9", Act::Disable},
             {Win::Main, "Option1(0)", Act::Disable}, {Win::Main, "Option1(1)", Act::Disable},
             {Win::Main, "Option2(0)", Act::Disable}, {Win::Main, "Option2(1)", Act::Disable}}},
    {"3.0", {{Win::Main, "Option2", Act::Select, 1},
             {Win::Main, "Option2(0)", Act::Disable}, {Win::Main, "Option2(1)", Act::Disable},
             {Win::Main, "Check_Velo", Act::Off}}},
    {"3.1", {{Win::Config, "Check_GPSCHARGE", Act::Off}, {Win::Config, "Check_Logbat", Act::Off},
             {Win::Main, "Check_Advsync", Act::Off}, {Win::Main, "Check_End", Act::Off}}},
    {"3.5", {{Win::Config, "Check_Charge", Act::Off}, {Win::Main, "Check_2nd", Act::Off},
             {Win::Main, "Text_Retry", Act::DisableEmpty}}},
    {"3.7", {{Win::Setup, "Check_No_Pageread", Act::NoPageRead}}},
    {"3.8", {{Win::Config, "Check_Eph", Act::Off}}},
    {"3.9", {{Win::Config, "Check_Lowc", Act::Off}}},
    {"5.0", {{Win::Main, "Label_memvolt", Act::Hide}, {Win::Setup, "Check_usemem", Act::Off}}},
    {"5.3", {{Win::Config, "Check_Geo", Act::Off}}},
    {"6.0", {{Win::Main, "But_GPS", Act::Hide}, {Win::Main, "Label5", Act::Hide},
             {Win::Main, "Opt_keepa(0)", Act::Hide}, {Win::Main, "Opt_keepa(1)", Act::Hide},
             {Win::Config, "Check_GLONASS", Act::OnLocked}, {Win::Config, "Check_Vib", Act::Off}}},
    {"6.3", {{Win::Config, "Check_GLP", Act::Off},
             {Win::Config, "Option_Mode(1)", Act::Hide}, {Win::Config, "Option_Mode(2)", Act::Hide},
             {Win::Config, "Option_Mode(3)", Act::Hide}, {Win::Config, "Option_Mode(4)", Act::Hide}}},
};

// The newer record format logs every value: no memory-slot choice to offer.
const Op kSixPointZeroHide[] = {
    {Win::Main, "Label9", Act::Hide},
    {Win::Main, "Option1(0)", Act::Hide}, {Win::Main, "Option1(1)", Act::Hide},
    {Win::Main, "Option2(0)", Act::Hide}, {Win::Main, "Option2(1)", Act::Hide},
};

// A missing model yields null, and apply then skips the operation, so gating runs with only some
// of the windows present.
ControlModel *target(const GatingTargets &t, Win w)
{
    switch (w) {
    case Win::Main: return t.main;
    case Win::Config: return t.config;
    case Win::Setup: return t.setup;
    }
    return nullptr;
}

// pageRead is cleared only by NoPageRead. Every change goes through the model's setters, so an
// operation that changes nothing fires nothing, while Off, OnLocked, Select and DisableEmpty can
// trigger the model's rules.
void apply(const Op &op, const GatingTargets &t, bool &pageRead)
{
    ControlModel *m = target(t, op.win);
    if (!m)
        return;
    const QString name = QLatin1String(op.name);
    switch (op.act) {
    case Act::Enable: m->setEnabled(name, true); break;
    case Act::Disable: m->setEnabled(name, false); break;
    case Act::Show: m->setVisible(name, true); break;
    case Act::Hide: m->setVisible(name, false); break;
    // Disables first, then unchecks; the unchecking fires the box's rules when it was ticked.
    case Act::Off: m->setOff(name); break;
    case Act::OnLocked:
        m->setEnabled(name, false);
        m->setValue(name, 1);
        break;
    // For example, Option1 with arg 1 checks "Option1(1)" and clears "Option1(0)".
    case Act::Select: m->select(name, op.arg); break;
    case Act::DisableEmpty:
        m->setEnabled(name, false);
        m->setText(name, QString());
        break;
    // Ticks the setup window's no-page-read box and locks it, matching the cleared flag.
    case Act::NoPageRead:
        pageRead = false;
        m->setEnabled(name, false);
        m->setValue(name, 1);
        break;
    }
}

} // namespace

bool apply_firmware_gating(const GatingInput &in, const GatingTargets &t)
{
    const FirmwareVersion &version = in.identity.software;
    const Capabilities caps = capabilitiesFor(in.identity, in.admin_mode);
    bool pageRead = true;
    // The baseline only re-enables and re-shows; values that an earlier gating switched off stay
    // as they were.
    for (const Op &op : kBaseline)
        apply(op, t, pageRead);
    // Admin mode skips every version row.
    if (!in.admin_mode)
        for (const GatingRow &row : kGatingRows)
            if (version.below(row.below))
                for (const Op &op : row.ops)
                    apply(op, t, pageRead);
    // Runs even in admin mode and after the rows, so it overrides the baseline's Show of these
    // same controls.
    if (caps.recordLength == 23)
        for (const Op &op : kSixPointZeroHide)
            apply(op, t, pageRead);
    // The camera button's visibility and the updater's disabling come from the capabilities alone;
    // the baseline had enabled the updater.
    if (t.main) {
        t.main->setVisible("But_camera", caps.camera);
        if (!caps.firmwareUpdate)
            t.main->setEnabled("But_Updater", false);
    }
    // The table's page-read row and the capabilities say the same.
    Q_ASSERT(!t.setup || pageRead == caps.pageReads);
    // The returned value comes from the capabilities, not from the table.
    return caps.pageReads;
}

} // namespace trovik
