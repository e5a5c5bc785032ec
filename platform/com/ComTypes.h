#pragma once

#include <QUuid>
#include <cstdint>

namespace lumaro::com {

// The status word every COM call returns; negative means failure.
using HResult = std::int32_t;
// A member's dispatch identifier as the type library gives it.
using DispId = std::int32_t;

constexpr bool succeeded(HResult hr) { return hr >= 0; }
constexpr bool failed(HResult hr) { return hr < 0; }

// The values the Windows headers give these codes, so hosts and regsvr32 report the
// numbers a Windows user would search for.
namespace hr {
constexpr HResult Ok = 0;                                        // S_OK
constexpr HResult False = 1;                                     // S_FALSE
constexpr HResult NotImplemented = HResult(0x80004001);          // E_NOTIMPL
constexpr HResult NoInterface = HResult(0x80004002);             // E_NOINTERFACE
constexpr HResult Pointer = HResult(0x80004003);                 // E_POINTER
constexpr HResult Fail = HResult(0x80004005);                    // E_FAIL
constexpr HResult AccessDenied = HResult(0x80070005);            // E_ACCESSDENIED
constexpr HResult OutOfMemory = HResult(0x8007000E);             // E_OUTOFMEMORY
constexpr HResult InvalidArg = HResult(0x80070057);              // E_INVALIDARG
constexpr HResult ClassNotAvailable = HResult(0x80040111);       // CLASS_E_CLASSNOTAVAILABLE
constexpr HResult ReadRegistry = HResult(0x80040150);            // REGDB_E_READREGDB
constexpr HResult WriteRegistry = HResult(0x80040151);           // REGDB_E_WRITEREGDB
constexpr HResult ClassNotRegistered = HResult(0x80040154);      // REGDB_E_CLASSNOTREG
constexpr HResult SelfRegTypeLib = HResult(0x80040200);          // SELFREG_E_TYPELIB
constexpr HResult SelfRegClass = HResult(0x80040201);            // SELFREG_E_CLASS
constexpr HResult InvalidProgId = HResult(0x800401F3);           // CO_E_CLASSSTRING
constexpr HResult DllNotFound = HResult(0x800401F8);             // CO_E_DLLNOTFOUND
constexpr HResult ErrorInDll = HResult(0x800401F9);              // CO_E_ERRORINDLL
constexpr HResult MemberNotFound = HResult(0x80020003);          // DISP_E_MEMBERNOTFOUND
constexpr HResult TypeMismatch = HResult(0x80020005);            // DISP_E_TYPEMISMATCH
constexpr HResult UnknownName = HResult(0x80020006);             // DISP_E_UNKNOWNNAME
constexpr HResult Exception = HResult(0x80020009);               // DISP_E_EXCEPTION
constexpr HResult BadParamCount = HResult(0x8002000E);           // DISP_E_BADPARAMCOUNT
constexpr HResult CantLoadTypeLib = HResult(0x80029C4A);         // TYPE_E_CANTLOADLIBRARY
constexpr HResult Disconnected = HResult(0x80010108);            // RPC_E_DISCONNECTED
}  // namespace hr

// The interfaces every server answers for.
inline const QUuid IID_IUnknown{0x00000000, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
inline const QUuid IID_IClassFactory{0x00000001, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};
inline const QUuid IID_IDispatch{0x00020400, 0x0000, 0x0000, 0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// The braced upper-case form the registry and the type library write.
QString guidText(const QUuid &guid);
// Reads "{...}" or the bare form; a null QUuid when the text is no GUID.
QUuid guidFromText(QStringView text);
// "0x80040154".
QString hresultText(HResult hr);

}  // namespace lumaro::com
