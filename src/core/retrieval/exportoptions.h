#pragma once

namespace trovik {

// The Setup preferences the record decoders and writers use, as plain values,
// so the command-line tool and tests need no dialog. A download reads them from
// the live preferences again for every record (a change in the Setup dialog
// takes effect from the next record); only the separator is fixed per run.
struct ExportOptions {
    bool semicolon = false;          // Opt_Sepa index 1 "Semikolon": TXT separator ";"
    bool statusInfo = true;          // Opt_Data index 1 "Position + Status Info"
    bool dateYmd = false;            // Opt_Date index 1 "yy-mm-dd" (else "mm/dd/yy")
    double temperatureCorrection = 0; // Temp_corr, degrees
    bool timezoneOn = false;         // Check_Timezone (long layout only)
    int timezoneHours = 0;           // Text_Timezone, whole hours -12..12

    char fieldSeparator() const { return semicolon ? ';' : ','; }
};

} // namespace trovik
