/*
 * Data-aware controls. Each control owns a FieldLink that listens to its dataset's signals and
 * calls the control's show function to redisplay the current row's field. The control's edit
 * signals feed FieldLink::write, which puts the dataset into edit state and sets the value inside
 * the error guard. The m_writing flag keeps the signals that such a write raises from redisplaying
 * the control under the user's typing. DBEdit limits typing to the field's declared length in
 * characters, DBMaskEdit turns the date mask's blanks into the stored form, and addFieldEdits
 * builds captioned edit grids.
 */
#include "platform/gui/dbcontrols.h"

#include <QValidator>

#include "platform/core/dataset.h"
#include "platform/core/errors.h"
#include "platform/gui/errorguard.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QValidator>

FieldLink::FieldLink(QWidget* control, std::function<void()> show)
    : QObject(control), m_control(control), m_show(std::move(show)) {}

void FieldLink::bind(DataSource* source, const QString& field) {
    // Rebinding drops the old dataset's connections first, so a control never follows two datasets
    // at once.
    for (const auto& c : std::as_const(m_connections))
        QObject::disconnect(c);
    m_connections.clear();
    m_source = source;
    m_field = field;
    if (Dataset* d = dataset()) {
        // Moving, changing state or re-reading redisplays the control; fieldChanged redisplays
        // only for this field, with names compared without regard to case as Record compares them.
        auto again = [this] { refresh(); };
        m_connections << connect(d, &Dataset::currentChanged, this, again);
        m_connections << connect(d, &Dataset::stateChanged, this, again);
        m_connections << connect(d, &Dataset::rowsRefreshed, this, again);
        m_connections << connect(d, &Dataset::fieldChanged, this, [this](const QString& f) {
            if (f.compare(m_field, Qt::CaseInsensitive) == 0)
                refresh();
        });
    }
    // Shows the field at once, so a newly bound control does not wait for the dataset's next
    // signal; an unbound one shows empty.
    refresh();
}

Dataset* FieldLink::dataset() const {
    return m_source ? m_source->dataset() : nullptr;
}

QVariant FieldLink::value() const {
    Dataset* d = dataset();
    // With no data source, a closed dataset or an unknown field, the value is null, which the
    // controls show as empty text or unchecked.
    if (!d || !d->isActive() || !d->hasField(m_field))
        return QVariant();
    return d->currentRecord().value(m_field);
}

QString FieldLink::text() const {
    const QVariant v = value();
    return v.isNull() ? QString() : v.toString();
}

void FieldLink::refresh() {
    // During this link's own write, the dataset's stateChanged and fieldChanged come back here;
    // redisplaying then would reset the text and the cursor being typed.
    if (m_writing)
        return;
    m_show();
}

void FieldLink::write(const QVariant& value) {
    Dataset* d = dataset();
    if (!d)
        return;
    m_writing = true;
    guarded(m_control, [&] {
        if (!d->isEditing())
            d->edit();
        try {
            d->setValue(m_field, value);
        } catch (const ConversionError&) {
            throw ConversionError(QStringLiteral("%1: \"%2\" non è un numero intero; il campo tiene il valore "
                                                 "di prima.")
                                      .arg(captionOf(m_control, m_field), value.toString()));
        }
    });
    m_writing = false;
}

QString captionOf(const QWidget* control, const QString& field) {
    // The caption comes from the window's label whose buddy is this control, without its mnemonic
    // ampersand: a label "&N. Rate" gives Campo "N. Rate". Without such a label the field name is
    // used.
    if (const QWidget* window = control->window())
        for (const QLabel* label : window->findChildren<QLabel*>())
            if (label->buddy() == control)
                return QStringLiteral("Campo \"%1\"").arg(label->text().remove(QLatin1Char('&')).trimmed());
    return QStringLiteral("Campo \"%1\"").arg(field);
}

// ---------------------------------------------------------------- DBEdit

namespace {
// The column's length counts characters, as the server does; QLineEdit's own limit
// counts UTF-16 units and would cut a character outside the basic plane in half
// (stored as "?"). Typing or pasting past the limit is refused whole.
class CharacterLimit : public QValidator {
public:
    CharacterLimit(int limit, QObject* parent) : QValidator(parent), m_limit(limit) {}
    void setLimit(int limit) { m_limit = limit; }
    State validate(QString& input, int&) const override {
        qsizetype characters = 0;
        // A surrogate pair counts as one character: "a" followed by one character outside the
        // basic plane is two characters in three UTF-16 units. Input over the limit is refused
        // whole, never cut.
        for (qsizetype i = 0; i < input.size(); ++i, ++characters)
            if (input.at(i).isHighSurrogate() && i + 1 < input.size() && input.at(i + 1).isLowSurrogate())
                ++i;
        return characters > m_limit ? Invalid : Acceptable;
    }

private:
    int m_limit;
};
} // namespace

void DBEdit::limitCharacters(int limit) {
    m_characterLimit = limit;
    // A masked edit takes the limit as its maximum length and gets no character validator.
    if (!inputMask().isEmpty()) {
        setMaxLength(limit);
        return;
    }
    // An existing CharacterLimit gets the new limit in place; a validator of another kind is kept
    // as it is, and the limit is only recorded.
    if (auto* current = dynamic_cast<CharacterLimit*>(const_cast<QValidator*>(validator())))
        current->setLimit(limit);
    else if (!validator())
        setValidator(new CharacterLimit(limit, this));
}

DBEdit::DBEdit(QWidget* parent) : QLineEdit(parent), m_link(this, [this] {
    // Signals are blocked so that showing a row is not seen by listeners as a change to the text.
    const QSignalBlocker block(this);
    showStored(m_link.text());
    // The limit follows the field's declared length each time a row is shown, so it also tracks a
    // rebind to another field; a field that is not text (length 0) keeps the previous limit.
    if (Dataset* d = m_link.dataset(); d && d->isActive() && d->fieldLength(m_link.field()) > 0)
        limitCharacters(d->fieldLength(m_link.field()));
}) {
    connect(this, &QLineEdit::textEdited, this, [this](const QString& typed) {
        // Case is forced after each edit and the cursor put back, because setText moves it to the
        // end; the blocker keeps this setText from being taken for typing.
        if (m_case != CharCase::Normal) {
            const int cursor = cursorPosition();
            const QSignalBlocker block(this);
            setText(m_case == CharCase::Upper ? typed.toUpper() : typed.toLower());
            setCursorPosition(cursor);
        }
        // storedText rather than text() is written, so a subclass such as the date edit stores its
        // own form.
        m_link.write(storedText());
    });
}

void DBEdit::bind(DataSource* source, const QString& field) {
    m_link.bind(source, field);
}

// ---------------------------------------------------------------- masks

namespace {
// Delphi's "99/99/00" (9 optional, 0 required) is Qt's "00/00/99".
const QString kDateMask = QStringLiteral("00/00/99;_");
} // namespace

DBMaskEdit::DBMaskEdit(QWidget* parent) : DBEdit(parent) {
    setInputMask(kDateMask);
}

QString DBMaskEdit::blankDate() {
    return QStringLiteral("  /  /  ");
}

QString DBMaskEdit::storedText() const {
    // Qt leaves unfilled places out of text(); the stored form keeps them as blanks.
    const QString shown = displayText();
    // Example: with only the day typed the display is "12/__/__" and the stored text is "12/  /
    // "; with nothing typed, the all-blank form becomes the empty text.
    QString stored;
    for (QChar c : shown)
        stored += c == QLatin1Char('_') ? QLatin1Char(' ') : c;
    return stored == blankDate() ? QString(QLatin1String("")) : stored;
}

void DBMaskEdit::showStored(const QString& value) {
    setText(value);
}

MaskEdit::MaskEdit(QWidget* parent) : QLineEdit(parent) {
    setInputMask(kDateMask);
}

// ---------------------------------------------------------------- combo, check

DBComboBox::DBComboBox(QWidget* parent) : QComboBox(parent), m_link(this, [this] {
    const QSignalBlocker block(this);
    const QString value = m_link.text();
    // Exact, case-sensitive match. A value missing from the list gives -1, which clears the
    // selection, while the edit text still shows the value.
    const int index = findText(value, Qt::MatchExactly | Qt::MatchCaseSensitive);
    setCurrentIndex(index);
    if (isEditable())
        setEditText(value);
}) {
    // Editable so that free text can be typed, while NoInsert keeps typed values out of the item
    // list; picking an item and typing both write to the field.
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    connect(this, &QComboBox::textActivated, this, [this](const QString& t) { m_link.write(t); });
    connect(lineEdit(), &QLineEdit::textEdited, this, [this](const QString& t) { m_link.write(t); });
}

void DBComboBox::bind(DataSource* source, const QString& field) {
    m_link.bind(source, field);
}

DBCheckBox::DBCheckBox(QWidget* parent) : QCheckBox(parent), m_link(this, [this] {
    const QSignalBlocker block(this);
    // A null or absent field shows as unchecked.
    setChecked(m_link.value().toBool());
}) {
    connect(this, &QCheckBox::clicked, this, [this](bool checked) { m_link.write(checked); });
}

void DBCheckBox::bind(DataSource* source, const QString& field) {
    m_link.bind(source, field);
}

QList<DBEdit*> addFieldEdits(QGridLayout* grid, DataSource* source, std::initializer_list<EditField> fields) {
    QWidget* parent = grid->parentWidget();
    QList<DBEdit*> edits;
    // New rows go below whatever the grid already holds, and an empty grid starts at row 0.
    const int first = grid->count() == 0 ? 0 : grid->rowCount();
    for (const EditField& f : fields) {
        auto* edit = new DBEdit(parent);
        // The count starts at 1 in each call, so a second call on the same grid also begins with
        // DBEdit1.
        edit->setObjectName(QStringLiteral("DBEdit%1").arg(edits.size() + 1));
        edit->bind(source, QString::fromLatin1(f.field));
        edit->setCharCase(f.charCase);
        auto* label = new QLabel(QString::fromUtf8(f.caption), parent);
        label->setBuddy(edit);
        const int row = first + static_cast<int>(edits.size());
        grid->addWidget(label, row, 0);
        grid->addWidget(edit, row, 1);
        edits << edit;
    }
    // An empty stretching row after the last edit keeps the edits packed at the top.
    grid->setRowStretch(first + static_cast<int>(edits.size()), 1);
    return edits;
}
