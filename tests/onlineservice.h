#pragma once
// The project's own web service (orvendale-service) for the online tests: started from the build
// tree on 127.0.0.1 with a free port and a database of its own, stopped when the object goes.
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>
#include <sqlite3.h>

class OnlineService {
public:
    OnlineService()
    {
        m_process.setProgram(program());
        m_process.setArguments({QStringLiteral("serve"), QStringLiteral("--listen"), QStringLiteral("127.0.0.1:0"),
                                QStringLiteral("--db"), database(), QStringLiteral("--threads"), QStringLiteral("4")});
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        m_process.setReadChannel(QProcess::StandardError); // the service reports its port there
        m_process.start();
        if (!m_process.waitForStarted(10000))
            return;
        QByteArray log;
        const QRegularExpression listening(QStringLiteral("listening on http://127\\.0\\.0\\.1:(\\d+)"));
        while (m_port == 0 && m_process.state() == QProcess::Running && m_process.waitForReadyRead(10000)) {
            log += m_process.readAllStandardError();
            const QRegularExpressionMatch match = listening.match(QString::fromUtf8(log));
            if (match.hasMatch())
                m_port = match.captured(1).toUShort();
        }
    }
    ~OnlineService()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(10000))
                m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    bool isRunning() const { return m_port != 0; }
    QString host() const { return QStringLiteral("127.0.0.1:%1").arg(m_port); }
    QString database() const { return m_dir.filePath(QStringLiteral("service.db")); }

    // The release the update check announces; true when the command succeeded.
    bool setRelease(const QString &version, const QString &url = QString(), const QString &important = QString())
    {
        QStringList args{QStringLiteral("set-release"), QStringLiteral("--db"), database(), QStringLiteral("--version"), version};
        if (!url.isEmpty())
            args << QStringLiteral("--url") << url;
        if (!important.isEmpty())
            args << QStringLiteral("--important") << important;
        return QProcess::execute(program(), args) == 0;
    }

    // The rows the service stored, each column as text (NULL as a null string).
    QList<QStringList> rows(const char *sql) const
    {
        QList<QStringList> result;
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(database()).constData(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db);
            return result;
        }
        sqlite3_stmt *statement = nullptr;
        if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK) {
            while (sqlite3_step(statement) == SQLITE_ROW) {
                QStringList row;
                for (int c = 0; c < sqlite3_column_count(statement); ++c) {
                    const auto *text = reinterpret_cast<const char *>(sqlite3_column_text(statement, c));
                    row.append(text ? QString::fromUtf8(text) : QString());
                }
                result.append(row);
            }
        }
        sqlite3_finalize(statement);
        sqlite3_close(db);
        return result;
    }
    int checkCount() const { return rows("SELECT COUNT(*) FROM checks").value(0).value(0).toInt(); }
    // text and email of every stored feedback, oldest first.
    QList<QStringList> feedback() const { return rows("SELECT text, email FROM feedback ORDER BY id"); }

private:
    static QString program() { return QStringLiteral(ORVENDALE_BINARY_DIR "/bin/orvendale-service"); }

    QTemporaryDir m_dir;
    QProcess m_process;
    quint16 m_port = 0;
};
