#pragma once
// What the end-to-end tests share: the private headless desktop, the program under
// test, and the handling of the processes they start.
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>
#include <functional>
#include <memory>

#include "supporto/desktop.h"
#include "supporto/supporto.h"

namespace ciarlino {

inline const QString script = QStringLiteral(CIARLINO_SCRIPT_DESKTOP);
// CIARLINO_ESEGUIBILE in the environment runs another build (an unsanitised one, to measure).
inline const QString eseguibile =
    qEnvironmentVariable("CIARLINO_ESEGUIBILE", QStringLiteral(CIARLINO_ESEGUIBILE));

using test::aspetta;

using test::Desktop;
using test::Esito;

inline void termina(QProcess& p) {
    if (p.state() == QProcess::NotRunning) return;
    p.terminate();
    if (!p.waitForFinished(5000)) {
        p.kill();
        p.waitForFinished();
    }
}

// The text a process has written so far.
inline QString letto(QProcess& p, QString& accumulato) {
    p.waitForReadyRead(0);
    accumulato += QString::fromUtf8(p.readAll());
    return accumulato;
}

}  // namespace ciarlino
