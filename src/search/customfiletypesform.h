#pragma once
#include "search/listeditform.h"

// The editor of the CUSTOMIZED category's extension list (see TListEditForm); OK hands over the
// text as typed.
class TFormCustomFileTypes : public TListEditForm {
    Q_OBJECT
public:
    // Opens with the list `customFileTypes`.
    explicit TFormCustomFileTypes(const QString &customFileTypes, QWidget *parent = nullptr);

    void FormCreate();

private:
    const QString m_customFileTypes; // the list the memo starts with
};
