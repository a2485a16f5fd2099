// Dialog data exchange: copies plain members to and from the dialog's controls,
// found by tag in the dialog's window. Nothing is validated and no exchange fails:
// a missing control or one of the wrong kind leaves the member as it is. Main
// thread only.
#pragma once

#include <cstdint>
#include <string>

class CWnd;

class CDataExchange {
 public:
  CDataExchange(bool saveAndValidate, CWnd* dialog) : m_bSaveAndValidate(saveAndValidate), m_pDlgWnd(dialog) {}
  bool m_bSaveAndValidate;  // true: controls to members
  CWnd* m_pDlgWnd;
};

// Controls are bound with Attach; nothing is exchanged.
void DDX_Control(CDataExchange* dx, int id, CWnd& control);
// A radio group (the tagged container) holds radio buttons whose cell tags are the values.
void DDX_Radio(CDataExchange* dx, int id, int32_t& value);
void DDX_Slider(CDataExchange* dx, int id, int32_t& value);
// -1: no entry selected.
void DDX_CBIndex(CDataExchange* dx, int id, int32_t& value);
void DDX_Text(CDataExchange* dx, int id, int32_t& value);
void DDX_Text(CDataExchange* dx, int id, uint32_t& value);
void DDX_Text(CDataExchange* dx, int id, double& value);
// 0 off, 1 on, -1 mixed.
void DDX_Check(CDataExchange* dx, int id, int32_t& value);
// A mixed check box reads as true.
void DDX_Check(CDataExchange* dx, int id, bool& value);

// The number at the start of a text, as a text field reads it: leading white space,
// an optional sign, then digits ("12abc" is 12, "abc" 0); beyond the range the
// nearest limit.
int64_t SKParseLeadingInteger(const std::string& text, int64_t min, int64_t max);
// The same for a decimal number with fraction and exponent ("2.5e1x" is 25).
double SKParseLeadingDouble(const std::string& text);
// The shortest text that reads back as the same double, in the C locale.
std::string SKFormatDouble(double value);
