// Device-id predicates of the graphics chip families, over one shared id table.
#pragma once

#include <cstdint>

#include "device/Device.h"

// The chip-family (ASIC) type of a device of the maker from the shared detection table; 0 when none.
std::uint32_t GetGraphicsAsicType(const DeviceIdentity& identity);

// ASIC types of the detection table.
constexpr std::uint32_t ASIC_TYPE_TARSA21 = 149;
constexpr std::uint32_t ASIC_TYPE_TARSA22 = 150;
constexpr std::uint32_t ASIC_TYPE_TARSA23 = 151;
constexpr std::uint32_t ASIC_TYPE_TARSA24 = 152;
constexpr std::uint32_t ASIC_TYPE_KZ200 = 154;
constexpr std::uint32_t ASIC_TYPE_TARSA31 = 189;
constexpr std::uint32_t ASIC_TYPE_TARSA33 = 190;
constexpr std::uint32_t ASIC_TYPE_TARSA32 = 191;
constexpr std::uint32_t ASIC_TYPE_TARSA48 = 192;
constexpr std::uint32_t ASIC_TYPE_TARSA44 = 193;

// The virtual function of the Tarsa21 family.
constexpr std::uint32_t TARSA21_VF_DEVICE_ID = 0x73AE;

bool IsTarsa21Device(const DeviceIdentity& id);
bool IsTarsa22Device(const DeviceIdentity& id);
bool IsTarsa23Device(const DeviceIdentity& id);
bool IsTarsa24Device(const DeviceIdentity& id);
// Any of Tarsa21 to Tarsa24.
bool IsTarsa2xDevice(const DeviceIdentity& id);
bool IsTarsa21VFDevice(const DeviceIdentity& id);
bool IsTarsa31Device(const DeviceIdentity& id);
bool IsTarsa32Device(const DeviceIdentity& id);
bool IsTarsa33Device(const DeviceIdentity& id);
bool IsTarsa32VFDevice(const DeviceIdentity& id);
bool IsTarsa44Device(const DeviceIdentity& id);
bool IsTarsa48Device(const DeviceIdentity& id);
bool IsKZ200Device(const DeviceIdentity& id);
bool IsKZ300ADevice(const DeviceIdentity& id);
bool IsKZ300VariantDevice(const DeviceIdentity& id);
bool IsKZ350Device(const DeviceIdentity& id);
bool IsKZ300XDevice(const DeviceIdentity& id);
bool IsKZ300VFDevice(const DeviceIdentity& id);
bool IsKZ300FamilyDevice(const DeviceIdentity& id);
bool IsCorvelDevice(const DeviceIdentity& id);
bool IsXerrin1Device(const DeviceIdentity& id);
bool IsXerrin2Device(const DeviceIdentity& id);
bool IsIstrelRidgeDevice(const DeviceIdentity& id);
bool IsZorvatDevice(const DeviceIdentity& id);
bool IsCendrilDevice(const DeviceIdentity& id);
bool IsFraskelDevice(const DeviceIdentity& id);
// Families whose ids are not known yet: always false.
bool IsPallixDevice(const DeviceIdentity& id);
bool IsTolmiraDevice(const DeviceIdentity& id);
bool IsBextorDevice(const DeviceIdentity& id);
bool IsVessarDevice(const DeviceIdentity& id);
bool IsWyndralDevice(const DeviceIdentity& id);
bool IsRensilDevice(const DeviceIdentity& id);
bool IsSaltrimDevice(const DeviceIdentity& id);
bool IsQuarnetDevice(const DeviceIdentity& id);

// The chip family code of a graphics device (46 to 72), 0 when no family matches.
std::uint32_t GetChipFamilyCode(const DeviceIdentity& id);
