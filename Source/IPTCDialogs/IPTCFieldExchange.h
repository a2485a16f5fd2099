// Moving one field, table or structure between a dialog control and an IPTCRec.
// Every read includes the items only XMP carries. The mode is that of
// SetFieldsFromRecord (bit 4, the date-style bit, is ignored here). Main thread.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "IPTCDialogs/IPTCDialogControls.h"
#include "Metadata/IPTCRec.h"

void SetFieldText(const IPTCRec* record, IPTCFieldID item, uint8_t occurrence, int mode, CIPTCEditField& control);
// Mode 1 with a value merges: the field keeps its items and gains the record's new ones.
void SetRepeatableFieldText(const IPTCRec* record, IPTCFieldID item, uint8_t occurrence, int mode,
                            CIPTCEditField& edit);
void GetFieldText(IPTCRec* record, const CIPTCEditField& control, IPTCFieldID item, uint8_t occurrence,
                  bool& changed);
// Stores the field's items joined by the separator and one blank; a new order is a change.
void GetRepeatableFieldText(IPTCRec* record, const CIPTCEditField& edit, IPTCFieldID item, uint8_t occurrence,
                            bool& changed);

// Tables: filling drops entries whose texts are all empty; reading raises `changed`
// when the row count or an entry differs and keeps rows of empty texts.
void FillNameIDPairTable(const std::vector<PLUSNameIDPair>& list, CIPTCTableField& table);
void FillImageRegistryTable(const std::vector<IPTCImageRegistry>& list, CIPTCTableField& table);
void FillLocationTable(const std::vector<IPTCLocation>& list, CIPTCTableField& table);
void FillArtworkTable(const std::vector<IPTCArtworkOrObject>& list, CIPTCTableField& table);
void ReadNameIDPairTable(const CIPTCTableField& table, std::vector<PLUSNameIDPair>& list, bool& changed);
void ReadImageRegistryTable(const CIPTCTableField& table, std::vector<IPTCImageRegistry>& list, bool& changed);
void ReadLocationTable(const CIPTCTableField& table, std::vector<IPTCLocation>& list, bool& changed);
void ReadArtworkTable(const CIPTCTableField& table, std::vector<IPTCArtworkOrObject>& list, bool& changed);
void SetEditFromStruct(const IPTCTextStruct& structure, int index, CIPTCEditField& control);
void ReadStructFromEdit(const CIPTCEditField& control, IPTCTextStruct& structure, int index, bool& changed);

// The pop-up texts whose order the record's codes fix (index = code).
const std::vector<std::string>& IPTCUrgencyChoices();
const std::vector<std::string>& IPTCModelAgeDisclosureChoices();
const std::vector<std::string>& IPTCModelReleaseStatusChoices();
const std::vector<std::string>& IPTCPropertyReleaseStatusChoices();
const std::vector<std::string>& IPTCDigitalSourceTypeChoices();
const std::vector<std::string>& IPTCCompositionChoices();
const std::vector<std::string>& IPTCYesNoChoices();
const std::vector<std::string>& IPTCImageRankChoices();
