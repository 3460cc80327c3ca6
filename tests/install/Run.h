#pragma once

// Runs a program to its end for the install and package tests.

#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace mirvo::testing {

struct RunResult {
    int code = -1;  // -1: did not start, crashed or was killed at the deadline
    QString output;
};

inline RunResult RunProgram(const QString& program, const QStringList& args, int timeoutMillis = 120000,
                            const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.setProcessEnvironment(env);
    p.start(program, args);
    RunResult r;
    if (!p.waitForStarted(10000)) {
        r.output = program + ": " + p.errorString();
        return r;
    }
    const bool finished = p.waitForFinished(timeoutMillis);
    if (!finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    r.output = QString::fromUtf8(p.readAll());
    if (finished && p.exitStatus() == QProcess::NormalExit) r.code = p.exitCode();
    return r;
}

inline QString ReadText(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

}  // namespace mirvo::testing
