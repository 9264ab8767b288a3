// A version item as text, for comparing what tests read, edit and save.
#pragma once

#include "kinds/koResourceItemVersionInfo.h"
#include "kinds/rcwriter/koResourceModuleRCVersionInfoWriter.h"
#include "kinds/koResourceModuleRC.h"
#include "model/koResourceModuleRes.h"
#include "model/koResourcesFiler.h"
#include "model/koResourcesKinds.h"

#include <QString>

#include <algorithm>
#include <string>
#include <vector>

// Everything a version item holds, as text; strings grouped by translation in list order, the way
// every writer groups them.
inline std::string VersionModel(const TVersionResourceItem* item, bool WithMask = true)
{
    const VS_FIXEDFILEINFO& f = item->FileInfo();
    // Nine hex fields in one line; with WithMask false the mask prints as 0, so two models can be
    // compared without it.
    std::string text = QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
                           .arg(item->FileVersion(), 0, 16)
                           .arg(item->ProductVersion(), 0, 16)
                           .arg(WithMask ? f.dwFileFlagsMask : 0, 0, 16)
                           .arg(item->FileFlags().Bits(), 0, 16)
                           .arg(f.dwFileOS, 0, 16)
                           .arg(f.dwFileType, 0, 16)
                           .arg(f.dwFileSubtype, 0, 16)
                           .arg(f.dwFileDateMS, 0, 16)
                           .arg(f.dwFileDateLS, 0, 16)
                           .toStdString();
    std::vector<const TVersionInfoString*> strings;
    for (int i = 0; i < item->Strings()->Count(); ++i) strings.push_back(item->Strings()->Items(i));
    // stable_sort keeps each translation's strings in list order, so a reordered value changes the
    // text while equal groupings compare equal.
    std::stable_sort(strings.begin(), strings.end(), TVersionInfoStringComparer());
    for (const TVersionInfoString* s : strings)
        text += QStringLiteral("%1 [%2]=[%3]\n").arg(s->Translation(), 8, 16, QLatin1Char('0')).arg(s->Key(), s->Value()).toStdString();
    // Translations stay in the item's order, unsorted, so a reordered list shows as a difference.
    for (int i = 0; i < item->Translations()->Count(); ++i)
        text += QStringLiteral("T %1\n").arg(item->Translations()->Items(i), 8, 16, QLatin1Char('0')).toStdString();
    return text;
}

// The units version tests read, write and compile with; finalized in reverse order.
struct TVersionUnits {
    // Units start from the kinds registry up to the RC version writer, each after the ones it is
    // listed after.
    TVersionUnits()
    {
        koResourcesKinds_Initialize();
        koResourceItemVersionInfo_Initialize();
        koResourceModuleRes_Initialize();
        koResourceModuleRC_Initialize();
        koResourceModuleRCVersionInfoWriter_Initialize();
    }
    ~TVersionUnits()
    {
        // Finalized in reverse of the constructor's order, then the filer unit last.
        koResourceModuleRCVersionInfoWriter_Finalize();
        koResourceModuleRC_Finalize();
        koResourceModuleRes_Finalize();
        koResourceItemVersionInfo_Finalize();
        koResourcesKinds_Finalize();
        koResourcesFiler_Finalize();
    }
    // Not copyable, so each unit's finalize runs once per initialize.
    TVersionUnits(const TVersionUnits&) = delete;
    TVersionUnits& operator=(const TVersionUnits&) = delete;
};
