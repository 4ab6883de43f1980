#pragma once

#include "platform/ProgramLock.h"

#include <QString>
#include <QWidget>

#include <filesystem>
#include <memory>
#include <optional>

class FaceWatch;
class WindowForward;
class QLabel;
class QListWidget;
class QTimer;

// The face-counting tool's window: the program folder it works for (given at
// start or chosen here; a folder the desk never ran in is only named), the folders it reads and writes, what keeps it from
// working, the last photos with their counts and the info files written today.
// It holds the folder's lock for the tool, so no second tool works there,
// and comes forward when a second start in that folder asks for it.
class FacesWindow final : public QWidget
{
    Q_OBJECT

public:
    static QString Title();

    // Starts watching `programFolder` at once when it is a program folder;
    // `folderLock` is the tool's lock of that folder, taken by the caller.
    FacesWindow(const QString &programFolder, std::optional<ProgramLock> folderLock, QWidget *parent = nullptr);
    ~FacesWindow() override;

    // The desk's message (see the README: the tool looks at once).
    void DeskMessage();

private:
    void ChooseFolder();
    // The tool's lock of a folder the operator chose; nothing (and the
    // operator told why) when another tool works there.
    std::optional<ProgramLock> ClaimFolder(const QString &programFolder);
    void HoldFolder(const QString &programFolder, std::optional<ProgramLock> folderLock);
    void Watch(const QString &programFolder);
    void ShowStatus();

    QString m_programFolder;
    std::optional<ProgramLock> m_folderLock;
    std::unique_ptr<WindowForward> m_forward;
    std::unique_ptr<FaceWatch> m_watch;
    QLabel *m_program;
    QLabel *m_printed;
    QLabel *m_info;
    QLabel *m_problem;
    QLabel *m_written;
    QLabel *m_desk;
    QListWidget *m_latest;
    QTimer *m_refresh;
};
