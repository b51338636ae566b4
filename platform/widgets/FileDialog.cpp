#include "platform/widgets/FileDialog.h"

#include <QDateTime>
#include <QEvent>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QListView>
#include <QScreen>
#include <QSplitter>
#include <QTreeView>

namespace {

QLocale& CurrentLocale() {
    static QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

enum TColumn : int { SizeColumn = 1, KindColumn = 2, DateColumn = 3 };

// Qt's translations of the kinds of files are missing for some languages; the dialog says them itself.
struct TKindTexts {
    QString Folder;
    QString File;
    QString FileWithSuffix; // %1 is the suffix
};

TKindTexts KindTexts(const QLocale& locale) {
    switch (locale.language()) {
    case QLocale::Ukrainian:
        return {QString::fromUtf8("Тека"), QString::fromUtf8("Файл"), QString::fromUtf8("Файл %1")};
    case QLocale::Russian:
        return {QString::fromUtf8("Папка"), QString::fromUtf8("Файл"), QString::fromUtf8("Файл %1")};
    default:
        return {"Folder", "File", "%1 File"};
    }
}

// The file system model of the dialog with its sizes, kinds and dates written in the dialog's locale
// (the model itself writes them in the system's).
class TLocalFileModel : public QIdentityProxyModel {
public:
    TLocalFileModel(const QLocale& locale, QObject* parent)
        : QIdentityProxyModel(parent), FLocale(locale), FKinds(KindTexts(locale)) {}

    QVariant data(const QModelIndex& index, int role) const override {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        if (role != Qt::DisplayRole || !files || !index.isValid())
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        const QFileInfo info = files->fileInfo(source);
        switch (index.column()) {
        case SizeColumn:
            return info.isFile() ? FLocale.formattedDataSize(info.size()) : QString();
        case KindColumn:
            if (info.isDir())
                return FKinds.Folder;
            if (info.isFile())
                return info.suffix().isEmpty() ? FKinds.File : FKinds.FileWithSuffix.arg(info.suffix());
            break;
        case DateColumn:
            return FLocale.toString(files->lastModified(source), QLocale::ShortFormat);
        default:
            break;
        }
        return QIdentityProxyModel::data(index, role);
    }

private:
    QLocale FLocale;
    TKindTexts FKinds;
};

// Every column at least as wide as its caption and as the longest text of its kind; the names take
// the room that is left, so that as the dialog narrows they give way and the other columns stay
// whole. The width the columns want together, the names at a good length.
int WidenColumns(QTreeView& view, const QLocale& locale) {
    QHeaderView* header = view.header();
    const QFontMetrics metrics(view.font());
    const int margin = 2 * view.style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, &view) + 16;
    const TKindTexts kinds = KindTexts(locale);
    const QDateTime wideDate(QDate(2000, 12, 28), QTime(23, 58));
    const QStringList samples[] = {
        {QString(32, QChar('n'))},
        {locale.formattedDataSize(qint64(1023) * 1024 * 1024 - 1)},
        {kinds.Folder, kinds.File, kinds.FileWithSuffix.arg("mpeg")},
        {locale.toString(wideDate, QLocale::ShortFormat)},
    };
    header->setStretchLastSection(false);
    int total = 0;
    for (int column = 0; column < header->count(); ++column) {
        // Not the widths restored from the last dialog: they only ever grew.
        int width = header->sectionSizeHint(column);
        if (column < int(std::size(samples)))
            for (const QString& sample : samples[column])
                width = qMax(width, metrics.horizontalAdvance(sample) + margin);
        if (column == 0) {
            header->setSectionResizeMode(column, QHeaderView::Stretch);
        } else {
            header->setSectionResizeMode(column, QHeaderView::Interactive);
            header->resizeSection(column, width);
        }
        if (!header->isSectionHidden(column))
            total += width;
    }
    return total;
}

// Widens the dialog until its side panel holds its places' names and its view holds the columns'
// width, as far as the screen allows. It runs when the dialog is shown: before that its layout has
// not run and the widths are not yet the ones they get. The dialog then places itself on the screen
// at its new size.
class TFitToTexts : public QObject {
public:
    TFitToTexts(QFileDialog& dialog, QTreeView& view, int columnsWidth)
        : QObject(&dialog), FDialog(dialog), FView(view), FColumnsWidth(columnsWidth) {
        dialog.installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == &FDialog && event->type() == QEvent::Show) {
            FDialog.removeEventFilter(this);
            Fit();
        }
        return false;
    }

private:
    void Fit() {
        if (!FDialog.screen())
            return;
        const int frameWidth = FDialog.frameGeometry().width() - FDialog.width();
        const int room = FDialog.screen()->availableGeometry().width() - frameWidth;
        // The side panel grows to its longest place's name, to at most a third of the screen's room.
        auto* splitter = FDialog.findChild<QSplitter*>("splitter");
        auto* places = FDialog.findChild<QListView*>("sidebar");
        QList<int> panes = splitter ? splitter->sizes() : QList<int>();
        int placesMissing = 0;
        if (places && panes.size() == 2) {
            const int wanted = places->sizeHintForColumn(0) + places->width() - places->viewport()->width();
            placesMissing = qMax(0, qMin(wanted, room / 3) - panes[0]);
        }
        const int columnsMissing = qMax(0, FColumnsWidth - FView.viewport()->width());
        const int width = qMin(FDialog.width() + placesMissing + columnsMissing, room);
        if (width <= FDialog.width())
            return;
        const int gained = width - FDialog.width();
        FDialog.resize(width, FDialog.height());
        if (placesMissing > 0) {
            const int toPlaces = qMin(placesMissing, gained);
            splitter->setSizes({panes[0] + toPlaces, panes[1] + gained - toPlaces});
        }
    }

    QFileDialog& FDialog;
    QTreeView& FView;
    int FColumnsWidth;
};

} // namespace

void SetDialogLocale(const QLocale& locale) {
    CurrentLocale() = locale;
}

QLocale DialogLocale() {
    return CurrentLocale();
}

QStringList RunFileDialog(QWidget* parent, const QString& caption, const QString& initialSelection,
                          const QString& filter, QFileDialog::AcceptMode acceptMode,
                          QFileDialog::FileMode fileMode, QFileDialog::Options options) {
    QFileDialog dialog(parent, caption, initialSelection, filter);
    // Qt's own dialog: a desktop's dialog would speak the desktop's language, not the program's.
    dialog.setOptions(options | QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(acceptMode);
    dialog.setFileMode(fileMode);
    const QLocale locale = DialogLocale();
    dialog.setLocale(locale);
    dialog.setProxyModel(new TLocalFileModel(locale, &dialog));
    // The detail view, whatever view was left last: its columns show the dates and kinds.
    dialog.setViewMode(QFileDialog::Detail);
    if (auto* view = dialog.findChild<QTreeView*>("treeView"))
        new TFitToTexts(dialog, *view, WidenColumns(*view, locale));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}
