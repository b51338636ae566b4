/*
 * Gives each test a fresh temporary directory, with helpers to open a TDbConnection on a file in
 * it, read a file's raw bytes and fetch one value from a query. Connect sets the SQLite driver and
 * UTF-8 Unicode text on every connection. It adds Encrypt and Password only when they are
 * non-empty, so a plain file gets neither.
 */
#pragma once
// Temporary database files opened through the data-access layer.
#include "platform/database/DbConnection.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class DatabaseTest : public testing::Test {
protected:
    QString Path(const QString& name) const { return FDir.filePath(name); }

    static std::unique_ptr<TDbConnection> Connect(const QString& file, const QString& encrypt,
                                                  const QString& password) {
        auto connection = std::make_unique<TDbConnection>();
        connection->SetParam("DriverID", "SQLite");
        connection->SetParam("Database", file);
        if (!encrypt.isEmpty())
            connection->SetParam("Encrypt", encrypt);
        if (!password.isEmpty())
            connection->SetParam("Password", password);
        connection->SetParam("ServerCharSet", "UTF8");
        connection->SetParam("StringFormat", "Unicode");
        connection->Open();
        return connection;
    }

    static QByteArray ReadFile(const QString& file) {
        QFile f(file);
        // A missing or unreadable file gives an empty array rather than an error.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    static QVariant Scalar(TDbConnection& connection, const QString& sql) {
        TDbQuery query(&connection);
        query.SetSQL(sql);
        query.Open();
        // A query with no rows gives a null QVariant; otherwise the result is the first column of
        // the first row.
        return query.Eof() ? QVariant() : query.Field(0);
    }

    QTemporaryDir FDir;
};
