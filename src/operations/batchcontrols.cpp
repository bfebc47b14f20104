/*
 * Builds the batch dialog's controls on a ControlModel and copies their ticks and serial into
 * BatchOptions. defineBatchControls must run first, since readBatchControls reads the same names.
 */
#include "operations/batchcontrols.h"

#include "operations/controlmodel.h"

namespace trovik {

void defineBatchControls(ControlModel &b)
{
    using K = ControlModel::Kind;
    b.define("Label1", K::Label, "Select actions for batch processing. Execution order is from top to bottom.");
    b.define("Check_Connect", K::Check, "Connect");
    b.define("Stat_connect", K::Label);
    b.define("Check_Read", K::Check, "Read Data");
    b.define("Stat_read", K::Label);
    b.define("Check_Erase", K::Check, "Erase Data");
    b.define("Stat_erase", K::Label);
    b.define("Check_Settings", K::Check, "Write Settings");
    b.define("Stat_Settings", K::Label);
    b.define("Check_Keepn", K::Check, "Keep Device Specifics", 1,
             "Do not overwrite device hardware specifics like name, shutdown thresholds, etc.");
    // Disabled at start to match the unticked Write Settings; the rule below keeps the two in step
    // afterwards.
    b.setEnabled("Check_Keepn", false);
    b.define("Check_Disconnect", K::Check, "Disconnect");
    b.define("Stat_Disconnect", K::Label);
    b.define("Label2", K::Label, "Execution will stop in case of error.");
    b.define("Check_Serial", K::Check, "Auto increment serial#");
    // The serial controls start hidden, but readBatchControls still reads them, so hidden boxes
    // count with whatever they hold.
    b.setVisible("Check_Serial", false);
    b.define("Serial", K::Text, {}, 0, "Serial number written in next cycle");
    b.setVisible("Serial", false);
    // Where a run's files and its report go; shown so the user knows before Start.
    b.define("Label_Target", K::Label);
    b.define("But_OpenFolder", K::Button, "Open Folder", 0,
             "Open the target folder with the data files and batch-report.csv");
    b.define("Command1", K::Button, "Set Folder");
    b.define("But_Start", K::Button, "Start");
    b.define("But_Cancel", K::Button, "Cancel");

    // The rule holds a reference to the model, so the model must outlive it.
    b.addRule("Check_Settings", [&b](const QString &) {
        b.setEnabled("Check_Keepn", b.checked("Check_Settings"));
    });
}

void readBatchControls(const ControlModel &b, BatchOptions &o)
{
    o.connect = b.checked("Check_Connect");
    o.readData = b.checked("Check_Read");
    o.eraseData = b.checked("Check_Erase");
    o.writeSettings = b.checked("Check_Settings");
    o.disconnect = b.checked("Check_Disconnect");
    o.keepDeviceSpecifics = b.checked("Check_Keepn");
    o.writeSerial = b.checked("Check_Serial");
    // One box chooses both writing the serial and counting it up.
    o.autoIncrementSerial = o.writeSerial;
    // Taken as typed; nothing here checks that it is a number.
    o.nextSerial = b.text("Serial");
}

} // namespace trovik
