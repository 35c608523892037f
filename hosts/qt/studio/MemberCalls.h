#pragma once
// The studio calls the control late-bound, by the rows of its member table,
// as any host may: the menus, dialogs and settings panels are made from the
// table's names, parameter types and descriptions. Values cross as QVariant:
// int for int32 and byte, double, bool, QString, uint (0x00BBGGRR) for colours,
// QList<int> for int32 arrays and QByteArray for byte arrays.
#include <QList>
#include <QString>
#include <QVariant>

#include "control/MemberTable.h"

namespace orv::studio {

// The row of a member of that kind, or null.
const MemberInfo* Member(const char* name, MemberKind kind = MemberKind::Method);

struct CallResult {
    HRESULT Status = S_OK;
    QVariant Value;  // the [out, retval] result, if any
    bool NotBuilt() const { return Status == E_NOTIMPL; }
    bool Ok() const { return Status == S_OK; }
};

// Calls a method or gets / puts a property through IDispatch::Invoke with
// the arguments in declaration order.
CallResult Invoke(ITavlen* control, const MemberInfo& member, const QList<QVariant>& args);
CallResult Get(ITavlen* control, const char* property);
CallResult Put(ITavlen* control, const char* property, const QVariant& value);

// The effect families of the Effects menu, in menu order.
QList<const char*> EffectAreas();
// Every member of an area, methods only, in table order.
QList<const MemberInfo*> MethodsOf(const char* area);

// The range and start value the studio offers for a parameter. X and Y of a
// point in the image have the image's size as range and its centre as start.
struct ParamRange {
    double Min = -1000;
    double Max = 1000;
    double Start = 0;
};
ParamRange RangeOf(const MemberInfo& member, int param, int imageWidth, int imageHeight);

// OLE_COLOR (0x00BBGGRR) and Qt's colour.
unsigned OleFromRgb(unsigned rgb);
unsigned RgbFromOle(unsigned ole);

// The names of the tool codes 0..21.
QString ToolName(int code);
constexpr int ToolCount = 22;

}  // namespace orv::studio
