#pragma once
#include "search/listeditform.h"

// The editor of the folders a search leaves out (see leaveout.h): a list separated by ";" of names
// and absolute paths, edited like the custom types (see TListEditForm).
class TFormLeaveOut : public TListEditForm {
    Q_OBJECT
public:
    // Opens with the list `folders`.
    explicit TFormLeaveOut(const QString &folders, QWidget *parent = nullptr);

protected:
    // A line break typed in the editor becomes a ";".
    QString acceptedText() const override;
};
