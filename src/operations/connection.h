#pragma once

#include <QByteArray>
#include <QString>

namespace trovik {

struct AppContext;

// The repair write some early software versions need ("3.0", "3.2".."3.4"); empty otherwise.
QByteArray repairCommand(const QString &softwareText);

// "Connect" / "Disconnect": opens the selected port, probes and identifies the
// logger, adapts the windows to its software, shows its status and reads its
// settings; or closes the connection. Every path ends with the window usable.
void But_Connect_Click(AppContext &ctx);

} // namespace trovik
