/*
 * Checks Prometheus exposition text line by line, as a strict scraper would, and collects samples,
 * TYPE declarations and errors into one result. parse splits the text on line feeds and records
 * TYPE comments. It hands each sample line's label block to readLabels, which returns a canonical
 * label string or an error. familyOf maps a sample name back to its family using the TYPEs seen so
 * far. Errors never stop the parse: a refused line is skipped and reading goes on.
 */
#include "prometheus_text.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// Metric names may contain colons and label names may not; neither may start with a digit.
const QRegularExpression kMetricName(QStringLiteral("^[a-zA-Z_:][a-zA-Z0-9_:]*$"));
const QRegularExpression kLabelName(QStringLiteral("^[a-zA-Z_][a-zA-Z0-9_]*$"));

// The family a sample belongs to: histograms and summaries add suffixes to theirs.
QString familyOf(const QString& name, const QMap<QString, QString>& types) {
    // A suffix is stripped only when the base left over was declared with TYPE: "req_count" with a
    // TYPE for "req" gives "req", and without it "req_count" stays its own family.
    for (const char* suffix : {"_bucket", "_sum", "_count"})
        if (name.endsWith(QLatin1String(suffix))) {
            const QString base = name.chopped(int(qstrlen(suffix)));
            if (types.contains(base)) return base;
        }
    return name;
}

// Reads {a="x",b="y"} from text at position; returns the canonical labels, or an error.
bool readLabels(const QString& text, qsizetype& at, QString& labels, QString& error) {
    ++at;  // '{'
    QStringList pairs;
    while (at < text.size() && text.at(at) != '}') {
        const qsizetype equals = text.indexOf('=', at);
        // equals is searched for anywhere later on the line, so the text before it is checked
        // against kLabelName rather than taken as a name.
        if (equals < 0) return error = "label without =", false;
        const QString name = text.mid(at, equals - at);
        if (!kLabelName.match(name).hasMatch()) return error = "bad label name " + name, false;
        at = equals + 1;
        if (at >= text.size() || text.at(at) != '"') return error = "label value without quotes", false;
        ++at;
        QString value;
        bool closed = false;
        while (at < text.size()) {
            const QChar c = text.at(at++);
            if (c == '"') {
                closed = true;
                break;
            }
            if (c == '\\') {
                if (at >= text.size()) return error = "escape at the end", false;
                const QChar next = text.at(at++);
                if (next == 'n')
                    value += '\n';
                else if (next == '\\' || next == '"')
                    value += next;
                else
                    return error = QStringLiteral("unknown escape \\") + next, false;
            } else {
                value += c;
            }
        }
        if (!closed) return error = "unclosed label value", false;
        // Pairs keep the order they appear in, so {a="1",b="2"} and {b="2",a="1"} give different
        // keys.
        pairs << name + '=' + value;
        // The comma is skipped when present, so a trailing comma before the brace is accepted.
        if (at < text.size() && text.at(at) == ',') ++at;
    }
    // Reached only when the line ended without a closing brace.
    if (at >= text.size()) return error = "unclosed labels", false;
    ++at;  // '}'
    labels = '{' + pairs.join(',') + '}';
    return true;
}

}  // namespace

TPrometheusText TPrometheusText::parse(const QByteArray& bytes) {
    TPrometheusText result;
    const QString text = QString::fromUtf8(bytes);
    // An empty body is allowed. Any other body must end with a line feed, which leaves an empty
    // last piece that the loop skips.
    if (!bytes.isEmpty() && !bytes.endsWith('\n')) result.errors << "the text does not end with a line feed";
    QSet<QString> finished;
    QString current;
    int number = 0;
    // number counts from 1 and includes empty and comment lines, so it matches the line an editor
    // shows.
    for (const QString& line : text.split('\n')) {
        ++number;
        const auto fail = [&](const QString& why) {
            result.errors << QStringLiteral("%1: %2: %3").arg(number).arg(why, line);
        };
        if (line.isEmpty()) continue;
        if (line.startsWith('#')) {
            const QStringList words = line.split(' ');
            // Other comments are ignored, and HELP only has its metric name checked.
            if (words.size() >= 3 && (words[1] == "HELP" || words[1] == "TYPE")) {
                if (!kMetricName.match(words[2]).hasMatch()) fail("bad metric name");
                if (words[1] == "TYPE") {
                    static const QStringList kTypes = {"counter", "gauge", "histogram", "summary", "untyped"};
                    // Requiring exactly four words also refuses a TYPE with trailing words.
                    if (words.size() != 4 || !kTypes.contains(words[3])) fail("bad TYPE");
                    if (result.types.contains(words[2])) fail("second TYPE");
                    // The TYPE is still inserted after any of these errors, so later lines see it.
                    if (finished.contains(words[2]) || current == words[2]) fail("TYPE after its samples");
                    result.types.insert(words[2], words.value(3));
                }
            }
            continue;
        }
        // The name runs up to the first brace or space; a line with neither becomes a name with
        // nothing after it, and the value check below then fails.
        qsizetype at = 0;
        while (at < line.size() && line.at(at) != '{' && line.at(at) != ' ') ++at;
        const QString name = line.left(at);
        if (!kMetricName.match(name).hasMatch()) {
            fail("bad metric name");
            continue;
        }
        QString labels;
        if (at < line.size() && line.at(at) == '{') {
            QString error;
            if (!readLabels(line, at, labels, error)) {
                fail(error);
                continue;
            }
        }
        const QStringList rest = line.mid(at).trimmed().split(' ');
        bool ok = false;
        const double value = rest.value(0).toDouble(&ok);
        const bool special = QStringList{"+Inf", "-Inf", "NaN"}.contains(rest.value(0));
        // The character right after the name or labels must be a space, and rest holds the value
        // plus at most one more word.
        if (line.mid(at, 1) != " " || (!ok && !special) || rest.size() > 2) {
            fail("bad value");
            continue;
        }
        const QString family = familyOf(name, result.types);
        // The samples of a family come together, after its TYPE.
        if (family != current) {
            if (finished.contains(family)) fail("family split into two groups");
            if (!current.isEmpty()) finished.insert(current);
            current = family;
        }
        // The key is the name plus canonical labels; a duplicate is reported, and the later value
        // overwrites the earlier one.
        if (result.samples.contains(name + labels)) fail("sample given twice");
        result.samples.insert(name + labels, special ? 0 : value);
    }
    return result;
}
