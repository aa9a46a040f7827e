/*
 * Reads each catalogue file into plain vectors one key at a time and compares them with a loaded
 * Catalogue. readDescribedCatalogue takes the row and entry counts from each file's Info values as
 * last indices, fills every missing key with "None", and records beside each attribute the class
 * it was read under. differenceFromDescribed walks the fourteen columns and then the four lists in
 * a fixed order, and reports only the first mismatch as a readable string.
 */
#pragma once
// The catalogue as the loading steps read it key by key (one lookup per cell), kept deliberately
// naive: tests and the fuzz target compare the real loader with it on files small enough to read
// this way.
#include "data/Catalogue.h"
#include "data/IniFile.h"

#include <QByteArray>

#include <array>
#include <string>
#include <tuple>
#include <vector>

namespace bvt::test {

// columns is indexed by column number, each vector holding one entry per row; attributeClasses
// runs parallel to attributes, entry for entry.
struct DescribedCatalogue {
    std::array<std::vector<QByteArray>, 14> columns;
    std::vector<QByteArray> classes;
    std::vector<QByteArray> attributes;
    std::vector<QByteArray> attributeClasses;
    std::vector<QByteArray> chapters;
};

inline void readDescribedList(const IniModel &model, QByteArrayView section, int32_t last, std::vector<QByteArray> &out)
{
    // last is an inclusive index: last 2 reads keys 0, 1 and 2, and last -1 reads nothing.
    for (int64_t j = 0; j <= last; ++j)
        out.push_back(model.readString(section, QByteArray::number(j), "None"));
}

inline DescribedCatalogue readDescribedCatalogue(const IniModel &skills, const IniModel &classes,
                                                 const IniModel &attributes, const IniModel &chapters)
{
    DescribedCatalogue d;
    // Info's key 0 holds the last row index, not the count: 2 means rows 0 to 2. A missing value
    // gives 0, so one row is still read.
    const int32_t rows = skills.readInteger("Info", "0", 0);
    for (int64_t r = 0; r <= rows; ++r)
        for (int c = 0; c < 14; ++c)
            d.columns[size_t(c)].push_back(skills.readString(QByteArray::number(r), QByteArray::number(c), "None"));
    readDescribedList(classes, "Klassen", classes.readInteger("Info", "0", 0), d.classes);
    for (const QByteArray &k : d.classes) {
        const size_t before = d.attributes.size();
        readDescribedList(attributes, k, attributes.readInteger(k, "Info", 0), d.attributes);
        // Repeats the class name once per attribute just read: a class with Info=0 adds one
        // attribute and one class entry, and Info=-1 adds neither.
        d.attributeClasses.insert(d.attributeClasses.end(), d.attributes.size() - before, k);
    }
    readDescribedList(chapters, "Kapitel", chapters.readInteger("Info", "0", 0), d.chapters);
    return d;
}

// Empty when the loaded catalogue holds exactly what the key-by-key reading gives, else where not.
inline std::string differenceFromDescribed(const Catalogue &cat, const DescribedCatalogue &d)
{
    const auto compare = [](const char *what, const TextList &list,
                            const std::vector<QByteArray> &expected) -> std::string {
        // A size mismatch is reported before any entry is compared.
        if (size_t(list.size()) != expected.size())
            return std::string(what) + ": " + std::to_string(list.size()) + " entries, described "
                   + std::to_string(expected.size());
        for (size_t i = 0; i < expected.size(); ++i)
            if (list.at(int(i)) != expected[i])
                return std::string(what) + " entry " + std::to_string(i) + ": '"
                       + list.at(int(i)).toByteArray().toStdString() + "', described '" + expected[i].toStdString()
                       + "'";
        return {};
    };
    std::string diff;
    // The loop stops once diff is non-empty, and the later lists are compared only while it stays
    // empty, so only the first difference is reported.
    for (int c = 0; c < 14 && diff.empty(); ++c)
        diff = compare(("column " + std::to_string(c)).c_str(), cat.column(c), d.columns[size_t(c)]);
    for (const auto &[what, list, expected] :
         {std::tuple<const char *, const TextList &, const std::vector<QByteArray> &>{"classes", cat.classList(),
                                                                                      d.classes},
          {"attributes", cat.attributeList(), d.attributes},
          {"attribute classes", cat.attributeClassList(), d.attributeClasses},
          {"chapters", cat.chapterList(), d.chapters}})
        if (diff.empty())
            diff = compare(what, list, expected);
    return diff;
}

} // namespace bvt::test
