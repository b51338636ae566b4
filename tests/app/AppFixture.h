#pragma once
// The real main window in a temporary executable folder and working folder: files beside the
// executable copied from the build, databases made by the database tool, scripted dialogs.
#include "BesideExecutable.h"
#include "ScriptedDialogs.h"

#include "app/MainForm.h"
#include "core/AppPaths.h"
#include "core/ProductSettings.h"
#include "core/UnitGlobals.h"
#include "platform/base/IniFile.h"
#include "tests/fixtures/FakeSysfs.h"
#include "tools/MakeDb.h"

#include "ui_MainForm.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

class AppTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(FExeDir.isValid() && FWorkDir.isValid());
        CopyFilesBesideExecutable(QDir(FExeDir.path()));
        SetExecutableFilePath(FExeDir.filePath("KavrelUtility"));
        MakeDb::CreateDatabases({FWorkDir.path(), FExeDir.filePath("product.ini"), 0});
        // Qt's own dialogs keep their state in the user's settings: each test starts as a first use,
        // whatever earlier tests or the user left there.
        QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, FWorkDir.filePath("user-settings"));
        FPreviousDir = QDir::currentPath();
        QDir::setCurrent(FWorkDir.path());
        auto dialogs = std::make_unique<TScriptedDialogs>();
        Dialogs = dialogs.get();
        TDialogs::Install(std::move(dialogs));
        InitMainUnit();
    }

    void TearDown() override {
        Form.reset();
        TDialogs::Install(nullptr);
        QDir::setCurrent(FPreviousDir);
        SetExecutableFilePath(QString());
    }

    void WriteSettings(const QString& language) {
        TIniFile(ExePath("settings.ini")).WriteString("Settings", "Language", language);
    }

    TMainForm& Start() {
        Form = std::make_unique<TMainForm>();
        return *Form;
    }

    // Writes a key of product.ini. The program reads the file once, when its window is made: a
    // window already open is handed the file's settings as a new start would read them.
    void WriteProduct(const char* key, const QString& value) {
        TIniFile(ExePath("product.ini")).WriteString("Product", key, value);
        if (Form)
            Form->UseProductSettings(TProductSettings::Load());
    }

    // The device search of the program looks into tree from now on.
    void PointDeviceSearchAt(const TFakeSysfs& tree) {
        WriteProduct("SysfsRoot", tree.Sysfs());
        WriteProduct("DeviceNodeRoot", tree.Nodes());
    }

    Ui::TMainForm& Ui() { return *Form->Form(); }
    QString ExePath(const QString& relative) const { return FExeDir.filePath(relative); }
    QString WorkPath(const QString& relative) const { return FWorkDir.filePath(relative); }
    QString Password(const char* key) const {
        return TIniFile(ExePath("product.ini")).ReadString("Product", key);
    }
    static QString Text(const QString& file, const char* section, const char* key) {
        return TIniFile(file).ReadString(section, key);
    }

    TScriptedDialogs* Dialogs = nullptr;
    std::unique_ptr<TMainForm> Form;

private:
    QTemporaryDir FExeDir;
    QTemporaryDir FWorkDir;
    QString FPreviousDir;
};
