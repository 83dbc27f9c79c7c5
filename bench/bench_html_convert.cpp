// Converting article bodies to markup, timed against Qt's own HTML import
// (QTextDocument::setHtml) on the same inputs.
//
//   bench_html_convert [benchmark flags] [FOLDER]
//
// The corpus is the test server's sample articles (when present), a generated
// long article, and every .html file of FOLDER when one is given.

#include "BenchCorpus.h"
#include "html/HtmlToXamlConverter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextDocument>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#if __has_include(<benchmark/benchmark.h>)
#include <benchmark/benchmark.h>
// Switches in the benchmark library's part of the program. Without the header, only the timing
// loop at the end of main runs.
#define VELTORA_GBENCH 1
#endif

using Veltora::Html::HtmlToXamlConverter;

namespace {

// The map is built on first use and lives until exit. Adding entries to a std::map doesn't move
// the existing ones, so pointers to the lists stay valid. Iteration is by name: folder, long,
// samples.
std::map<std::string, QStringList> &corpora()
{
    static std::map<std::string, QStringList> c;
    return c;
}

QStringList folderArticles(const QString &dir)
{
    QStringList out;
    // Subfolders are not searched, and sorting by name keeps the order the same from run to run. A
    // folder that doesn't exist gives an empty list.
    const QFileInfoList files = QDir(dir).entryInfoList({QStringLiteral("*.html")}, QDir::Files, QDir::Name);
    for (const QFileInfo &fi : files) {
        QFile f(fi.absoluteFilePath());
        if (f.open(QIODevice::ReadOnly))
            out << QString::fromUtf8(f.readAll());
    }
    return out;
}

qint64 bytesOf(const QStringList &docs)
{
    qint64 n = 0;
    // Counts the text as held in memory, two bytes per UTF-16 unit, not the size of the file it
    // came from.
    for (const QString &d : docs)
        n += d.size() * 2;
    return n;
}

void convertMarkup(const QStringList &docs)
{
    for (const QString &d : docs) {
        QString xml = HtmlToXamlConverter::ConvertHtmlToXaml(d, false);
        Q_UNUSED(xml);
    }
}

void convertTree(const QStringList &docs)
{
    for (const QString &d : docs) {
        auto tree = HtmlToXamlConverter::ConvertHtmlToXamlInternal(d, false);
        Q_UNUSED(tree);
    }
}

void qtImport(const QStringList &docs)
{
    for (const QString &d : docs) {
        // A new document for each input keeps one import from affecting the next, so its
        // construction and destruction are part of the measured time.
        QTextDocument doc;
        doc.setHtml(d);
    }
}

#ifdef VELTORA_GBENCH
// One iteration goes through the whole corpus, so the reported time is per corpus and not per
// article.
void run(benchmark::State &state, void (*fn)(const QStringList &), const QStringList *docs)
{
    for (auto _ : state)
        fn(*docs);
    state.SetBytesProcessed(int64_t(state.iterations()) * bytesOf(*docs));
}
#endif

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // A folder argument is ours; everything else goes to the benchmark library.
    std::vector<char *> args;
    QString folder;
    for (int i = 0; i < argc; ++i) {
        // argv[0] is kept because the library expects the program name first. Flags must carry
        // their value after an equals sign, since a separate value would be taken for the folder.
        // If several folders are given, the last one wins.
        if (i > 0 && argv[i][0] != '-')
            folder = QString::fromLocal8Bit(argv[i]);
        else
            args.push_back(argv[i]);
    }
    // Qt sees only the program name and leaves the other arguments alone. QGuiApplication keeps a
    // reference to this count, so it must live as long as app.
    int qtArgc = 1;
    QGuiApplication app(qtArgc, argv);

    // An empty corpus is not added, which keeps its near-zero times out of the ratios below.
    if (QStringList s = BenchCorpus::sampleArticles(); !s.isEmpty())
        corpora()["samples"] = s;
    corpora()["long"] = QStringList{BenchCorpus::longArticle()};
    if (!folder.isEmpty()) {
        if (QStringList f = folderArticles(folder); !f.isEmpty())
            corpora()["folder"] = f;
        else
            std::fprintf(stderr, "no .html files in %s\n", qPrintable(folder));
    }

#ifdef VELTORA_GBENCH
    // The binding is by reference, so &docs points at the list inside the map. The entries must
    // stay there until the benchmarks have run.
    for (auto &[name, docs] : corpora()) {
        benchmark::RegisterBenchmark(("Convert/markup/" + name).c_str(), run, convertMarkup, &docs)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("Convert/tree/" + name).c_str(), run, convertTree, &docs)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("QtImport/setHtml/" + name).c_str(), run, qtImport, &docs)->Unit(benchmark::kMillisecond);
    }
    int bargc = int(args.size());
    benchmark::Initialize(&bargc, args.data());
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
#endif

    // The comparison in one line per corpus: best of several rounds each.
    auto best = [](void (*fn)(const QStringList &), const QStringList &docs) {
        qint64 bestNs = -1;
        // Other load on the machine can only add time, so the lowest of the seven rounds is the
        // closest to the real cost.
        for (int round = 0; round < 7; ++round) {
            QElapsedTimer t;
            t.start();
            fn(docs);
            const qint64 ns = t.nsecsElapsed();
            // The starting value of -1 stands for no result yet, so the first round is taken
            // whatever its time.
            if (bestNs < 0 || ns < bestNs)
                bestNs = ns;
        }
        return bestNs;
    };
    qint64 oursTotal = 0, qtTotal = 0;
    for (auto &[name, docs] : corpora()) {
        const qint64 ours = best(convertMarkup, docs);
        const qint64 qt = best(qtImport, docs);
        // Summing the times gives slower corpora more weight than averaging the ratios would. With
        // 2 ms against 4 and 90 ms against 60, the total is 92 / 64 = 1.44, while the two ratios
        // average 1.00.
        oursTotal += ours;
        qtTotal += qt;
        // Dividing by 2048 undoes the two bytes per unit, so KB here means 1024 characters: 90112
        // of them print as 88.0.
        std::printf("%-8s %3lld docs %8.1f KB: markup %8.2f ms, setHtml %8.2f ms, ratio %.2f (below 1: faster)\n",
                    name.c_str(), static_cast<long long>(docs.size()), bytesOf(docs) / 2048.0, ours / 1e6, qt / 1e6,
                    double(ours) / double(qt));
    }
    // All corpora together, ours against Qt's import.
    std::printf("ratio %.2f\n", double(oursTotal) / double(qtTotal));
    return 0;
}
