#pragma once
// The project's own web service for the update-check and feedback tests: started from the build tree
// on 127.0.0.1 with a free port and a database of its own, stopped when the object goes.
#include "servicerunner.h"

class OnlineService {
public:
    OnlineService()
        : m_runner(m_dir.filePath(QStringLiteral("service.db")))
    {
        m_running = m_runner.start();
    }

    bool isRunning() const { return m_running; }
    QString host() const { return m_runner.host(); }
    QString database() const { return m_runner.database(); }

    // The release the update check announces; true when the command succeeded.
    bool setRelease(const QString &version, const QString &url = QString(), const QString &important = QString())
    {
        QStringList args{QStringLiteral("set-release"), QStringLiteral("--db"), database(), QStringLiteral("--version"),
                         version};
        if (!url.isEmpty())
            args << QStringLiteral("--url") << url;
        if (!important.isEmpty())
            args << QStringLiteral("--important") << important;
        return ServiceRunner::command(args) == 0;
    }

    // The rows the service stored, each column as text (NULL as a null string).
    QList<QStringList> rows(const char *sql) const
    {
        QList<QStringList> result;
        for (const QList<QByteArray> &raw : ServiceRunner::query(database(), sql)) {
            QStringList row;
            for (const QByteArray &column : raw)
                row.append(column.isNull() ? QString() : QString::fromUtf8(column));
            result.append(row);
        }
        return result;
    }
    int checkCount() const { return rows("SELECT COUNT(*) FROM checks").value(0).value(0).toInt(); }
    // text and email of every stored feedback, oldest first.
    QList<QStringList> feedback() const { return rows("SELECT text, email FROM feedback ORDER BY id"); }

private:
    QTemporaryDir m_dir;
    ServiceRunner m_runner;
    bool m_running = false;
};
