// The log-item setup dialog: a tree of loggable items to tick, setup files of keys, the confirmed choice.
#pragma once

#include <QDialog>
#include <QFile>
#include <QList>
#include <QModelIndex>
#include <QString>
#include <QStringList>

class QLineEdit;
class QStandardItem;
class QStandardItemModel;
class QTreeView;

struct LogItemRecord {
    QString name;
    QStandardItem* item = nullptr; // owned by the model
    bool leaf = false;             // a log item, not a category node
    QString key;
};

class CLogSetup : public QDialog {
    Q_OBJECT

public:
    // parent and flags are not used: the dialog is an application-modal top-level window.
    CLogSetup(QWidget* parent, Qt::WindowFlags flags, const QString& title, const QString& dataFileName,
              const QString& setupFileName);

    void CreateModel();
    // False without a model or when the item already exists under that path.
    bool AddLogItem(const QString& name, const QStringList& path = QStringList());
    bool GetSelectedItems(QStringList* keys) const;
    bool SetSelectedItems(const QStringList* keys);
    bool LoadSetup(bool useDataFile);
    bool GetSetupFileName(QString* name) const;
    bool ReadSetupFile(const QString& fileName, QStringList* keys) const;
    void SetAllCheckState(int state);
    // The same two operations under the names the unified log page uses.
    bool CheckItems(const QStringList* keys) { return SetSelectedItems(keys); }
    void SetAllCheckStates(int state) { SetAllCheckState(state); }
    void ExpandAll();
    void CollapseAll();
    void SetAutoExpand(bool on) { m_autoExpand = on; }
    void SetAutoExpandLimit(int limit) { m_autoExpandLimit = limit; }

    const QList<LogItemRecord>& Records() const { return m_records; }
    QStandardItemModel* Model() const { return m_model; }
    QString CurrentSetupName() const { return m_currentSetup; }
    QString ConfirmedSetupName() const { return m_confirmedSetup; }

protected:
    // Tells the user that a file could not be written; a modal box.
    virtual void ReportFileError(const QString& text);

private slots:
    void on_treeLogSetup_clicked(const QModelIndex& index);
    void on_buttonClearAll_clicked();
    void on_buttonSelectAll_clicked();
    void on_buttonBrowseSetup_clicked();
    void on_buttonExpandAll_clicked();
    void on_buttonCollapseAll_clicked();
    void on_buttonLoadSetup_clicked();
    void on_buttonSaveSetup_clicked();
    void on_buttonCancelSetup_clicked();
    void on_buttonOKSetup_clicked();

private:
    void SetupForm();
    void Record(QStandardItem* item, bool leaf);
    void UpdateAncestors(QStandardItem* item);
    static QString KeyOfLine(const QString& line);

    QTreeView* treeLogSetup = nullptr;
    QLineEdit* lineSetupFile = nullptr;
    QFile m_setupFile;
    QFile m_dataFile;
    QList<LogItemRecord> m_records;
    QStandardItemModel* m_model = nullptr;
    bool m_autoExpand = true;
    int m_autoExpandLimit = 30;
    QString m_currentSetup;
    QString m_confirmedSetup;
};
