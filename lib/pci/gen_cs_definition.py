#!/usr/bin/env python3
"""Writes the built-in configuration-space description.

    lib/pci/gen_cs_definition.py lib/pci

writes lib/pci/pcie_cs_definition.xml (UTF-8, CRLF line ends) from the register layout below, and
lib/pci/PcieCsDefinition.inc, the same bytes as a C++ string literal that the library compiles in.
Run it again after changing the layout; both outputs are kept in the repository.

Layout notation, one line each:
    BLOCK <name> <description>
    REG <name> <byte offset> <size in bits>
    <field> <low>[-<high>] <access> [=<enumeration>] [<description>]
Bits of a register that no field covers become RESERVED fields (access RSVD). A field without a
description gets one made from its name.
"""
import os
import sys

ENUMS = {
    "space": [(0x0, "Memory Space"), (0x1, "I/O Space")],
    "pciecap": [(0x10, "PCIE capability")],
    "devtype": [(0x0, "PCI Express Endpoint"), (0x1, "Legacy PCI Express Endpoint"),
                (0x4, "PCI Express Root Complex")],
    "payload": [(0x0, "128B size"), (0x1, "256B size"), (0x2, "512B size"), (0x3, "1024B size"),
                (0x4, "2048B size"), (0x5, "4096B size")],
    "tag": [(0x0, "5 Bit Tag Supported"), (0x1, "8 Bit Tag Supported")],
    "speed": [(0x1, "2.5 Gb/s"), (0x2, "5.0 Gb/s"), (0x3, "8.0 Gb/s"), (0x4, "16.0 Gb/s")],
    "width": [(0x1, "x1"), (0x2, "x2"), (0x4, "x4"), (0x8, "x8"), (0xC, "x12"), (0x10, "x16"), (0x20, "x32")],
    "deemph": [(0x0, "DeEmph -6 dB, Preshoot 0 dB"), (0x1, "DeEmph -3.5 dB, Preshoot 0 dB"),
               (0x2, "DeEmph -4.5 dB, Preshoot 0 dB"), (0x3, "DeEmph -2.5 dB, Preshoot 0 dB"),
               (0x4, "DeEmph -0 dB, Preshoot 0 dB"), (0x5, "DeEmph -0 dB, Preshoot 2 dB"),
               (0x6, "DeEmph -0 dB, Preshoot 2.5 dB"), (0x7, "DeEmph -6 dB, Preshoot 3.5 dB"),
               (0x8, "DeEmph -3.5 dB, Preshoot 3.5 dB"), (0x9, "DeEmph -0 dB, Preshoot 3.5 dB")]
              + [(v, "Reserved") for v in range(0xA, 0x10)],
    "msi": [(0x0, "1 message allocated"), (0x1, "2 messages allocated"), (0x2, "4 messages allocated"),
            (0x3, "8 messages allocated"), (0x4, "16 messages allocated"), (0x5, "32 messages allocated"),
            (0x6, "Reserved"), (0x7, "Reserved")],
}


def bar(name, offset):
    return f"""REG {name} {offset} 32
SPACE_INDICATOR 0 RO =space Memory or I/O space indicator
TYPE 1-2 RO Locatable type of a memory register
PREFETCHABLE 3 RO Prefetchable memory
BASE_ADDRESS 4-31 RW Base address
"""


COMMON_HEADER = """REG VENDOR_ID 0x0 16
VENDOR_ID 0-15 RO Vendor identifier assigned by the PCI-SIG
REG DEVICE_ID 0x2 16
DEVICE_ID 0-15 RO Device identifier assigned by the vendor
REG COMMAND 0x4 16
IO_ACCESS_EN 0 RW I/O space enable
MEM_ACCESS_EN 1 RW Memory space enable
BUS_MASTER_EN 2 RW Bus master enable
SPECIAL_CYCLE_EN 3 RO Special cycle enable, hardwired to 0
MEM_WRITE_INVALIDATE_EN 4 RO Memory write and invalidate enable, hardwired to 0
VGA_PALETTE_SNOOP 5 RO VGA palette snoop, hardwired to 0
PARITY_ERROR_RESPONSE 6 RW Parity error response
IDSEL_STEPPING 7 RO IDSEL stepping, hardwired to 0
SERR_EN 8 RW SERR# enable
FAST_B2B_EN 9 RO Fast back-to-back transactions enable, hardwired to 0
INTERRUPT_DISABLE 10 RW INTx emulation disable
REG STATUS 0x6 16
IMMEDIATE_READINESS 0 RO Immediate readiness
INTERRUPT_STATUS 3 RO INTx emulation interrupt pending
CAP_LIST 4 RO Capabilities list present
PCI_66MHZ_CAPABLE 5 RO 66 MHz capable, hardwired to 0
FAST_B2B_CAPABLE 7 RO Fast back-to-back capable, hardwired to 0
MASTER_DATA_PARITY_ERROR 8 RW1C Master data parity error
DEVSEL_TIMING 9-10 RO DEVSEL timing, hardwired to 0
SIGNALED_TARGET_ABORT 11 RW1C Signaled target abort
RECEIVED_TARGET_ABORT 12 RW1C Received target abort
RECEIVED_MASTER_ABORT 13 RW1C Received master abort
SIGNALED_SYSTEM_ERROR 14 RW1C Signaled system error
DETECTED_PARITY_ERROR 15 RW1C Detected parity error
REG REVISION_ID 0x8 8
REVISION_ID 0-7 RO Revision identifier
REG PROG_INTERFACE 0x9 8
PROG_INTERFACE 0-7 RO Programming interface
REG SUB_CLASS 0xA 8
SUB_CLASS 0-7 RO Sub-class code
REG BASE_CLASS 0xB 8
BASE_CLASS 0-7 RO Base class code
REG CACHE_LINE 0xC 8
CACHE_LINE_SIZE 0-7 RW Cache line size, no effect on PCI Express
REG LATENCY 0xD 8
LATENCY_TIMER 0-7 RO Latency timer, hardwired to 0
REG HEADER 0xE 8
HEADER_TYPE 0-6 RO Header layout
MULTI_FUNCTION 7 RO Multi-function device
REG BIST 0xF 8
BIST_COMPLETION_CODE 0-3 RO BIST completion code
START_BIST 6 RW Start BIST
BIST_CAPABLE 7 RO BIST capable
"""

HEADER0 = ("BLOCK PCIE_HEADER_TYPE_0\n" + COMMON_HEADER
           + "".join(bar(f"BASE_ADDR_{i + 1}", hex(0x10 + 4 * i)) for i in range(6))
           + """REG RESERVED 0x28 32
RESERVED 0-31 RSVD RESERVED
REG ADAPTER_ID 0x2C 32
SUBSYSTEM_VENDOR_ID 0-15 RO Subsystem vendor identifier
SUBSYSTEM_ID 16-31 RO Subsystem identifier
REG ROM_BASE_ADDR 0x30 32
ROM_BAR_EN 0 RW Expansion ROM enable
ROM_VALIDATION_STATUS 1-3 RO Expansion ROM validation status
ROM_VALIDATION_DETAILS 4-7 RO Expansion ROM validation details
ROM_BASE_ADDRESS 11-31 RW Expansion ROM base address
REG CAP_PTR 0x34 32
CAP_PTR 0-7 RO Offset of the first capability
REG RESERVED 0x38 32
RESERVED 0-31 RSVD RESERVED
REG INTERRUPT_LINE 0x3C 8
INTERRUPT_LINE 0-7 RW Interrupt line routing
REG INTERRUPT_PIN 0x3D 8
INTERRUPT_PIN 0-7 RO Interrupt pin used
REG MIN_GRANT 0x3E 8
MIN_GRANT 0-7 RO Minimum grant, hardwired to 0
REG MAX_LATENCY 0x3F 8
MAX_LATENCY 0-7 RO Maximum latency, hardwired to 0
""")

HEADER1 = ("BLOCK PCIE_HEADER_TYPE_1\n" + COMMON_HEADER + bar("BASE_ADDR_1", "0x10") + bar("BASE_ADDR_2", "0x14")
           + """REG PRIMARY_BUS_NUM 0x18 8
PRIMARY_BUS_NUM 0-7 RW Primary bus number
REG SECONDARY_BUS_NUM 0x19 8
SECONDARY_BUS_NUM 0-7 RW Secondary bus number
REG SUBORDINATE_BUS_NUM 0x1A 8
SUBORDINATE_BUS_NUM 0-7 RW Subordinate bus number
REG SECONDARY_LATENCY_TIMER 0x1B 8
SECONDARY_LATENCY_TIMER 0-7 RO Secondary latency timer, hardwired to 0
REG IO_BASE 0x1C 8
IO_ADDRESSING_CAP 0-3 RO I/O addressing capability
IO_BASE 4-7 RW I/O base address bits 15:12
REG IO_LIMIT 0x1D 8
IO_ADDRESSING_CAP 0-3 RO I/O addressing capability
IO_LIMIT 4-7 RW I/O limit address bits 15:12
REG SECONDARY_STATUS 0x1E 16
SEC_66MHZ_CAPABLE 5 RO 66 MHz capable, hardwired to 0
SEC_FAST_B2B_CAPABLE 7 RO Fast back-to-back capable, hardwired to 0
SEC_MASTER_DATA_PARITY_ERROR 8 RW1C Master data parity error on the secondary side
SEC_DEVSEL_TIMING 9-10 RO DEVSEL timing, hardwired to 0
SEC_SIGNALED_TARGET_ABORT 11 RW1C Signaled target abort on the secondary side
SEC_RECEIVED_TARGET_ABORT 12 RW1C Received target abort on the secondary side
SEC_RECEIVED_MASTER_ABORT 13 RW1C Received master abort on the secondary side
SEC_RECEIVED_SYSTEM_ERROR 14 RW1C Received system error on the secondary side
SEC_DETECTED_PARITY_ERROR 15 RW1C Detected parity error on the secondary side
REG MEMORY_BASE 0x20 16
MEMORY_BASE 4-15 RW Memory base address bits 31:20
REG MEMORY_LIMIT 0x22 16
MEMORY_LIMIT 4-15 RW Memory limit address bits 31:20
REG PREFETCHABLE_MEMORY_BASE 0x24 16
PREF_ADDRESSING_CAP 0-3 RO Prefetchable addressing capability, 1 for 64 bits
PREF_MEMORY_BASE 4-15 RW Prefetchable memory base address bits 31:20
REG PREFETCHABLE_MEMORY_LIMIT 0x26 16
PREF_ADDRESSING_CAP 0-3 RO Prefetchable addressing capability, 1 for 64 bits
PREF_MEMORY_LIMIT 4-15 RW Prefetchable memory limit address bits 31:20
REG PREFETCHABLE_BASE_UPPER_32_BITS 0x28 32
PREF_BASE_UPPER 0-31 RW Prefetchable base address bits 63:32
REG PREFETCHABLE_LIMIT_UPPER_32_BITS 0x2C 32
PREF_LIMIT_UPPER 0-31 RW Prefetchable limit address bits 63:32
REG IO_BASE_UPPER_16_BITS 0x30 16
IO_BASE_UPPER 0-15 RW I/O base address bits 31:16
REG IO_LIMIT_UPPER_16_BITS 0x32 16
IO_LIMIT_UPPER 0-15 RW I/O limit address bits 31:16
REG CAP_PTR 0x34 32
CAP_PTR 0-7 RO Offset of the first capability
REG EXPANSION_ROM_BASE_ADDR 0x38 32
ROM_BAR_EN 0 RW Expansion ROM enable
ROM_VALIDATION_STATUS 1-3 RO Expansion ROM validation status
ROM_VALIDATION_DETAILS 4-7 RO Expansion ROM validation details
ROM_BASE_ADDRESS 11-31 RW Expansion ROM base address
REG INTERRUPT_LINE 0x3C 8
INTERRUPT_LINE 0-7 RW Interrupt line routing
REG INTERRUPT_PIN 0x3D 8
INTERRUPT_PIN 0-7 RO Interrupt pin used
REG BRIDGET_CONTRL 0x3E 16
PARITY_ERROR_RESPONSE_EN 0 RW Parity error response enable
SERR_EN 1 RW SERR# enable
ISA_EN 2 RW ISA enable
VGA_EN 3 RW VGA enable
VGA_16BIT_DECODE 4 RW VGA 16-bit decode
MASTER_ABORT_MODE 5 RO Master abort mode, hardwired to 0
SECONDARY_BUS_RESET 6 RW Secondary bus reset
FAST_B2B_EN 7 RO Fast back-to-back transactions enable, hardwired to 0
PRIMARY_DISCARD_TIMEOUT 8 RO Primary discard timeout, hardwired to 0
SECONDARY_DISCARD_TIMEOUT 9 RO Secondary discard timeout, hardwired to 0
DISCARD_TIMER_STATUS 10 RO Discard timer status, hardwired to 0
DISCARD_TIMER_SERR_EN 11 RO Discard timer SERR# enable, hardwired to 0
""")


def cap_list(block, size=16, vendor=False):
    text = f"REG {block}_LIST 0x0 {32 if vendor else size}\nCAP_ID 0-7 RO Capability identifier\n" \
           f"NEXT_PTR 8-15 RO Offset of the next capability\n"
    if vendor:
        text += "LENGTH 16-23 RO Length of the capability structure\nRESERVED 24-31 RSVD RESERVED\n"
    return text


def ext_list(block):
    return f"""REG {block}_LIST 0x0 32
CAP_ID 0-15 RO Extended capability identifier
CAP_VER 16-19 RO Capability version
NEXT_PTR 20-31 RO Offset of the next extended capability
"""


def lane_eq(n):
    return f"""REG PCIE_LANE_{n}_EQUALIZATION_CNTL {hex(0xC + 2 * n)} 16
DOWNSTREAM_PORT_TX_PRESET 0-3 HWINIT Downstream port transmitter preset
DOWNSTREAM_PORT_RX_PRESET_HINT 4-6 HWINIT Downstream port receiver preset hint
UPSTREAM_PORT_TX_PRESET 8-11 HWINIT Upstream port transmitter preset
UPSTREAM_PORT_RX_PRESET_HINT 12-14 HWINIT Upstream port receiver preset hint
"""


def resize_bar(n):
    cap = 0x4 + 8 * (n - 1)
    return f"""REG PCIE_VF_RESIZE_BAR{n}_CAP {hex(cap)} 32
SUPPORTED_SIZES 4-31 RO Supported VF BAR sizes, bit n for 2^(n+16) bytes
REG PCIE_VF_RESIZE_BAR{n}_CNTL {hex(cap + 4)} 32
VF_BAR_INDEX 0-2 RO Index of the VF BAR this control applies to
NUM_RESIZABLE_BARS 5-7 RO Number of resizable VF BARs
VF_BAR_SIZE 8-13 RW VF BAR size, 2^(n+20) bytes
SUPPORTED_SIZES_HIGH 16-31 RO Further supported VF BAR sizes
"""


CAPS = ("BLOCK PCI_VENDOR_SPECIFIC_CAP\n" + cap_list("PCI_VENDOR_SPECIFIC_CAP", vendor=True)
        + "BLOCK PMI_CAP\n" + cap_list("PMI_CAP") + """REG PMI_CAP 0x2 16
VERSION 0-2 RO Power management specification version
PME_CLOCK 3 RO PME clock, hardwired to 0
IMMEDIATE_READINESS_D0 4 RO Immediate readiness on return to D0
DSI 5 RO Device specific initialization
AUX_CURRENT 6-8 RO Auxiliary current
D1_SUPPORT 9 RO D1 supported
D2_SUPPORT 10 RO D2 supported
PME_SUPPORT 11-15 RO States from which PME# can be asserted
REG PMI_STATUS_CNTL 0x4 32
POWER_STATE 0-1 RW Power state D0 to D3hot
NO_SOFT_RESET 3 RO No soft reset on D3hot to D0
PME_EN 8 RWS PME# generation enable
DATA_SELECT 9-12 RW Data select
DATA_SCALE 13-14 RO Data scale
PME_STATUS 15 RW1CS PME# status
B2_B3_SUPPORT 22 RO B2/B3 support, hardwired to 0
BUS_PWR_CLK_CON_EN 23 RO Bus power and clock control enable, hardwired to 0
DATA 24-31 RO Data
"""
        + "BLOCK PCIE_CAP\n" + cap_list("PCIE_CAP").replace("CAP_ID 0-7 RO", "CAP_ID 0-7 RO =pciecap") + """REG PCIE_CAP 0x2 16
CAP_VERSION 0-3 RO Capability version
DEVICE_TYPE 4-7 RO =devtype Device/port type
SLOT_IMPLEMENTED 8 HWINIT Slot implemented
INT_MESSAGE_NUM 9-13 RO Interrupt message number
FLIT_MODE_SUPPORTED 15 HWINIT Flit mode supported
REG DEVICE_CAT 0x4 32
MAX_PAYLOAD_SUPPORT 0-2 RO =payload Max payload size supported
PHANTOM_FUNC 3-4 RO Phantom functions supported
EXTENDED_TAG 5 RO =tag Extended tag field supported
L0S_ACCEPTABLE_LATENCY 6-8 RO Endpoint L0s acceptable latency
L1_ACCEPTABLE_LATENCY 9-11 RO Endpoint L1 acceptable latency
ROLE_BASED_ERR_REPORTING 15 RO Role-based error reporting
ERR_COR_SUBCLASS_CAPABLE 16 RO ERR_COR subclass capable
CAPTURED_SLOT_POWER_LIMIT 18-25 RO Captured slot power limit value
CAPTURED_SLOT_POWER_SCALE 26-27 RO Captured slot power limit scale
FLR_CAPABLE 28 RO Function level reset capable
REG DEVICE_CNTL 0x8 16
CORR_ERR_EN 0 RW Correctable error reporting enable
NON_FATAL_ERR_EN 1 RW Non-fatal error reporting enable
FATAL_ERR_EN 2 RW Fatal error reporting enable
USR_REPORT_EN 3 RW Unsupported request reporting enable
RELAXED_ORD_EN 4 RW Enable relaxed ordering
MAX_PAYLOAD_SIZE 5-7 RW =payload Max payload size
EXTENDED_TAG_EN 8 RW Extended tag field enable
PHANTOM_FUNC_EN 9 RW Phantom functions enable
AUX_POWER_PM_EN 10 RWS Aux power PM enable
NO_SNOOP_EN 11 RW Enable no snoop
MAX_READ_REQUEST_SIZE 12-14 RW =payload Max read request size
INITIATE_FLR 15 RW Bridge configuration retry enable or initiate function level reset
REG DEVICE_STATUS 0xA 16
CORR_ERR 0 RW1C Correctable error detected
NON_FATAL_ERR 1 RW1C Non-fatal error detected
FATAL_ERR 2 RW1C Fatal error detected
USR_DETECTED 3 RW1C Unsupported request detected
AUX_PWR 4 RO Aux power detected
TRANSACTION_PEND 5 RO Transactions pending
EMERGENCY_POWER_REDUCTION 6 RO Emergency power reduction detected
REG LINK_CAP 0xC 32
LINK_SPEED 0-3 RO =speed Max link speed
LINK_WIDTH 4-9 RO =width Maximum link width
PM_SUPPORT 10-11 RO ASPM support
L0S_EXIT_LATENCY 12-14 RO L0s exit latency
L1_EXIT_LATENCY 15-17 RO L1 exit latency
CLOCK_POWER_MANAGEMENT 18 RO Clock power management
SURPRISE_DOWN_ERR_REPORTING 19 RO Surprise down error reporting capable
DL_ACTIVE_REPORTING 20 RO Data link layer link active reporting capable
LINK_BW_NOTIFICATION 21 RO Link bandwidth notification capability
ASPM_OPTIONALITY 22 HWINIT ASPM optionality compliance
PORT_NUMBER 24-31 HWINIT Port number
REG LINK_CNTL 0x10 16
PM_CONTROL 0-1 RW ASPM control
PTM_PROPAGATION_DELAY_B 2 RW PTM propagation delay adaptation interpretation
READ_CPL_BOUNDARY 3 RW Read completion boundary
LINK_DIS 4 RW Link disable
RETRAIN_LINK 5 RW Retrain link
COMMON_CLOCK_CFG 6 RW Common clock configuration
EXTENDED_SYNC 7 RW Extended synch
CLOCK_POWER_MANAGEMENT_EN 8 RW Enable clock power management
HW_AUTONOMOUS_WIDTH_DISABLE 9 RW Hardware autonomous width disable
LINK_BW_MANAGEMENT_INT_EN 10 RW Link bandwidth management interrupt enable
LINK_AUTONOMOUS_BW_INT_EN 11 RW Link autonomous bandwidth interrupt enable
SRIS_CLOCKING 12 RW SRIS clocking
FLIT_MODE_DISABLE 13 RW Flit mode disable
DRS_SIGNALING_CONTROL 14-15 RW DRS signaling control
REG LINK_STATUS 0x12 16
CURRENT_LINK_SPEED 0-3 RO =speed Current link speed
NEGOTIATED_LINK_WIDTH 4-9 RO Negotiated link width
LINK_TRAINING 11 RO Link training
SLOT_CLOCK_CFG 12 HWINIT Slot clock configuration
DL_ACTIVE 13 RO Data link layer link active
LINK_BW_MANAGEMENT_STATUS 14 RW1C Link bandwidth management status
LINK_AUTONOMOUS_BW_STATUS 15 RW1C Link autonomous bandwidth status
REG RESERVED 0x14 32
RESERVED 0-31 RSVD RESERVED
REG RESERVED 0x18 32
RESERVED 0-31 RSVD RESERVED
REG RESERVED 0x1C 32
RESERVED 0-31 RSVD RESERVED
REG RESERVED 0x20 32
RESERVED 0-31 RSVD RESERVED
REG DEVICE_CAP2 0x24 32
CPL_TIMEOUT_RANGES_SUPPORTED 0-3 HWINIT Completion timeout ranges supported
CPL_TIMEOUT_DIS_SUPPORTED 4 RO Completion timeout disable supported
ARI_FORWARDING_SUPPORTED 5 RO ARI forwarding supported
ATOMICOP_ROUTING_SUPPORTED 6 RO AtomicOp routing supported
ATOMICOP_32CMPLT_SUPPORTED 7 RO 32-bit AtomicOp completer supported
ATOMICOP_64CMPLT_SUPPORTED 8 RO 64-bit AtomicOp completer supported
CAS128_CMPLT_SUPPORTED 9 RO 128-bit CAS completer supported
NO_RO_ENABLED_PR_PR_PASSING 10 HWINIT No RO-enabled PR-PR passing
LTR_MECHANISM_SUPPORTED 11 RO LTR mechanism supported
TPH_COMPLETER_SUPPORTED 12-13 RO TPH completer supported
LN_SYSTEM_CLS 14-15 RO LN system CLS
TEN_BIT_TAG_COMPLETER_SUPPORTED 16 HWINIT 10-bit tag completer supported
TEN_BIT_TAG_REQUESTER_SUPPORTED 17 HWINIT 10-bit tag requester supported
OBFF_SUPPORTED 18-19 HWINIT OBFF supported
EXTENDED_FMT_FIELD_SUPPORTED 20 RO Extended fmt field supported
END_END_TLP_PREFIX_SUPPORTED 21 HWINIT End-end TLP prefix supported
MAX_END_END_TLP_PREFIXES 22-23 HWINIT Max end-end TLP prefixes
EMERGENCY_POWER_REDUCTION_SUPPORTED 24-25 HWINIT Emergency power reduction supported
EMERGENCY_POWER_REDUCTION_INIT_REQUIRED 26 HWINIT Emergency power reduction initialization required
FRS_SUPPORTED 31 HWINIT FRS supported
REG DEVICE_CNTL2 0x28 16
CPL_TIMEOUT_VALUE 0-3 RW Completion timeout value
CPL_TIMEOUT_DIS 4 RW Completion timeout disable
ARI_FORWARDING_EN 5 RW ARI forwarding enable
ATOMICOP_REQUEST_EN 6 RW AtomicOp requester enable
ATOMICOP_EGRESS_BLOCKING 7 RW AtomicOp egress blocking
IDO_REQUEST_EN 8 RW IDO request enable
IDO_COMPLETION_EN 9 RW IDO completion enable
LTR_EN 10 RW LTR mechanism enable
EMERGENCY_POWER_REDUCTION_REQUEST 11 RW Emergency power reduction request
TEN_BIT_TAG_REQUESTER_EN 12 RW 10-bit tag requester enable
OBFF_EN 13-14 RW OBFF enable
END_END_TLP_PREFIX_BLOCKING 15 RW End-end TLP prefix blocking
REG DEVICE_STATUS2 0x2A 16
RESERVED 0-15 RSVD RESERVED
REG LINK_CAP2 0x2C 32
SUPPORTED_LINK_SPEED_VECTOR 1-7 HWINIT Supported link speeds vector
CROSSLINK_SUPPORTED 8 RO Crosslink supported
LOWER_SKP_OS_GEN_SUPPORTED 9-15 HWINIT Lower SKP OS generation supported speeds vector
LOWER_SKP_OS_RECEPTION_SUPPORTED 16-22 HWINIT Lower SKP OS reception supported speeds vector
RETIMER_PRESENCE_DETECT_SUPPORTED 23 HWINIT Retimer presence detect supported
TWO_RETIMERS_PRESENCE_DETECT_SUPPORTED 24 HWINIT Two retimers presence detect supported
DRS_SUPPORTED 31 HWINIT DRS supported
REG LINK_CNTL2 0x30 16
TARGET_LINK_SPEED 0-3 RWS Target link speed
ENTER_COMPLIANCE 4 RWS Enter compliance
HW_AUTONOMOUS_SPEED_DISABLE 5 RWS Hardware autonomous speed disable
SELECTABLE_DEEMPHASIS 6 HWINIT Selectable de-emphasis
TRANSMIT_MARGIN 7-9 RWS Transmit margin
ENTER_MODIFIED_COMPLIANCE 10 RWS Enter modified compliance
COMPLIANCE_SOS 11 RWS Compliance SOS
COMPLIANCE_DEEMPHASIS 12-15 RWS =deemph Compliance preset/de-emphasis
REG LINK_STATUS2 0x32 16
CURRENT_DEEMPHASIS_LEVEL 0 RO Current de-emphasis level
EQUALIZATION_COMPLETE 1 RO Equalization 8.0 GT/s complete
EQUALIZATION_PHASE1_SUCCESS 2 RO Equalization 8.0 GT/s phase 1 successful
EQUALIZATION_PHASE2_SUCCESS 3 RO Equalization 8.0 GT/s phase 2 successful
EQUALIZATION_PHASE3_SUCCESS 4 RO Equalization 8.0 GT/s phase 3 successful
LINK_EQUALIZATION_REQUEST 5 RW1C Link equalization request 8.0 GT/s
RETIMER_PRESENCE_DETECTED 6 RO Retimer presence detected
TWO_RETIMERS_PRESENCE_DETECTED 7 RO Two retimers presence detected
CROSSLINK_RESOLUTION 8-9 RO Crosslink resolution
FLIT_MODE_STATUS 10 RO Flit mode status
DOWNSTREAM_COMPONENT_PRESENCE 12-14 RO Downstream component presence
DRS_MESSAGE_RECEIVED 15 RW1C DRS message received
"""
        + "BLOCK MSI_CAP\n" + cap_list("MSI_CAP") + """REG MSI_MSG_CNTL 0x2 16
MSI_EN 0 RW MSI enable
MSI_MULTI_CAP 1-3 RO =msi Multiple message capable
MSI_MULTI_EN 4-6 RW =msi Multiple message enable
MSI_64BIT_CAP 7 RO 64-bit address capable
PER_VECTOR_MASK_CAP 8 RO Per-vector masking capable
EXTENDED_MSG_DATA_CAP 9 RO Extended message data capable
EXTENDED_MSG_DATA_EN 10 RW Extended message data enable
REG MSI_MSG_ADDR_LO 0x4 32
MSI_MSG_ADDR_LO 2-31 RW Message address bits 31:2
REG MSI_MSG_ADDR_HI 0x8 32
MSI_MSG_ADDR_HI 0-31 RW Message upper address
REG MSI_MSG_DATA 0xC 32
MSI_MSG_DATA 0-15 RW Message data of a 32-bit capability
MSI_EXT_MSG_DATA 16-31 RW Extended message data of a 32-bit capability
REG MSI_MSG_DATA_64 0x10 16
MSI_MSG_DATA_64 0-15 RW Message data of a 64-bit capability
REG RESERVED 0x12 16
RESERVED 0-15 RSVD RESERVED
""")

EXT = ("BLOCK PCIE_VENDOR_SPECIFIC_ENH_CAP\n" + ext_list("PCIE_VENDOR_SPECIFIC_ENH_CAP") + """REG PCIE_VENDOR_SPECIFIC_HDR 0x4 32
VSEC_ID 0-15 RO Vendor-specific identifier
VSEC_REV 16-19 RO Vendor-specific revision
VSEC_LENGTH 20-31 RO Vendor-specific structure length in bytes
REG PCIE_VENDOR_SPECIFIC1 0x8 32
VENDOR_SPECIFIC 0-31 RW Vendor-specific register
REG PCIE_VENDOR_SPECIFIC2 0xC 32
VENDOR_SPECIFIC 0-31 RW Vendor-specific register
"""
       + "BLOCK PCIE_VC_ENH_CAP\n" + ext_list("PCIE_VC_ENH_CAP") + """REG PCIE_PORT_VC_CAP_REG1 0x4 32
EXT_VC_COUNT 0-2 RO Extended VC count
LOW_PRIORITY_EXT_VC_COUNT 4-6 RO Low priority extended VC count
REFERENCE_CLOCK 8-9 RO Reference clock
PORT_ARBITRATION_TABLE_ENTRY_SIZE 10-11 RO Port arbitration table entry size
REG PCIE_PORT_VC_CAP_REG2 0x8 32
VC_ARB_CAP 0-7 RO VC arbitration capability
VC_ARB_TABLE_OFFSET 24-31 RO VC arbitration table offset
REG PCIE_PORT_VC_CNTL 0xC 16
LOAD_VC_ARB_TABLE 0 RW Load VC arbitration table
VC_ARB_SELECT 1-3 RW VC arbitration select
REG PCIE_PORT_VC_STATUS 0xE 16
VC_ARB_TABLE_STATUS 0 RO VC arbitration table status
REG PCIE_VC0_RESOURCE_CAP 0x10 32
PORT_ARB_CAP 0-7 RO Port arbitration capability
REJECT_SNOOP_TRANS 15 RO Reject snoop transactions
MAX_TIME_SLOTS 16-22 HWINIT Maximum time slots
PORT_ARB_TABLE_OFFSET 24-31 RO Port arbitration table offset
REG PCIE_VC0_RESOURCE_CNTL 0x14 32
TC_VC_MAP 0-7 RW TC/VC map
LOAD_PORT_ARB_TABLE 16 RW Load port arbitration table
PORT_ARB_SELECT 17-19 RW Port arbitration select
VC_ID 24-26 RO VC identifier
VC_EN 31 RO VC enable
REG RESERVED 0x18 16
RESERVED 0-15 RSVD RESERVED
REG PCIE_VC0_RESOURCE_STATUS 0x1A 16
PORT_ARB_TABLE_STATUS 0 RO Port arbitration table status
VC_NEGOTIATION_PENDING 1 RO VC negotiation pending
REG PCIE_VC1_RESOURCE_CAP 0x1C 32
PORT_ARB_CAP 0-7 RO Port arbitration capability
REJECT_SNOOP_TRANS 15 RO Reject snoop transactions
MAX_TIME_SLOTS 16-22 HWINIT Maximum time slots
PORT_ARB_TABLE_OFFSET 24-31 RO Port arbitration table offset
REG PCIE_VC1_RESOURCE_CNTL 0x20 32
TC_VC_MAP 0-7 RW TC/VC map
LOAD_PORT_ARB_TABLE 16 RW Load port arbitration table
PORT_ARB_SELECT 17-19 RW Port arbitration select
VC_ID 24-26 RW VC identifier
VC_EN 31 RW VC enable
REG RESERVED 0x24 16
RESERVED 0-15 RSVD RESERVED
REG PCIE_VC1_RESOURCE_STATUS 0x26 16
PORT_ARB_TABLE_STATUS 0 RO Port arbitration table status
VC_NEGOTIATION_PENDING 1 RO VC negotiation pending
"""
       + "BLOCK PCIE_DEV_SERIAL_NUM_ENH_CAP\n" + ext_list("PCIE_DEV_SERIAL_NUM_ENH_CAP") + """REG PCIE_DEV_SERIAL_NUM_DW1 0x4 32
SERIAL_NUMBER_LO 0-31 RO Device serial number bits 31:0
REG PCIE_DEV_SERIAL_NUM_DW2 0x8 32
SERIAL_NUMBER_HI 0-31 RO Device serial number bits 63:32
"""
       + "BLOCK PCIE_ADV_ERR_RPT_ENH_CAP\n" + ext_list("PCIE_ADV_ERR_RPT_ENH_CAP") + "".join(
           f"""REG {reg} {off} 32
DATA_LINK_PROTOCOL_ERR 4 {acc} Data link protocol error
SURPRISE_DOWN_ERR 5 {acc} Surprise down error
POISONED_TLP 12 {acc} Poisoned TLP received
FLOW_CONTROL_PROTOCOL_ERR 13 {acc} Flow control protocol error
COMPLETION_TIMEOUT 14 {acc} Completion timeout
COMPLETER_ABORT 15 {acc} Completer abort
UNEXPECTED_COMPLETION 16 {acc} Unexpected completion
RECEIVER_OVERFLOW 17 {acc} Receiver overflow
MALFORMED_TLP 18 {acc} Malformed TLP
ECRC_ERR 19 {acc} ECRC error
UNSUPPORTED_REQUEST_ERR 20 {acc} Unsupported request error
ACS_VIOLATION 21 {acc} ACS violation
UNCORRECTABLE_INTERNAL_ERR 22 {acc} Uncorrectable internal error
MC_BLOCKED_TLP 23 {acc} MC blocked TLP
ATOMICOP_EGRESS_BLOCKED 24 {acc} AtomicOp egress blocked
TLP_PREFIX_BLOCKED_ERR 25 {acc} TLP prefix blocked error
POISONED_TLP_EGRESS_BLOCKED 26 {acc} Poisoned TLP egress blocked
""" for reg, off, acc in (("PCIE_UNCORR_ERR_STATUS", "0x4", "RW1CS"), ("PCIE_UNCORR_ERR_MASK", "0x8", "RWS"),
                          ("PCIE_UNCORR_ERR_SEVERITY", "0xC", "RWS")))
       + "".join(f"""REG {reg} {off} 32
RECEIVER_ERR 0 {acc} Receiver error
BAD_TLP 6 {acc} Bad TLP
BAD_DLLP 7 {acc} Bad DLLP
REPLAY_NUM_ROLLOVER 8 {acc} REPLAY_NUM rollover
REPLAY_TIMER_TIMEOUT 12 {acc} Replay timer timeout
ADVISORY_NON_FATAL_ERR 13 {acc} Advisory non-fatal error
CORRECTED_INTERNAL_ERR 14 {acc} Corrected internal error
HEADER_LOG_OVERFLOW 15 {acc} Header log overflow
""" for reg, off, acc in (("PCIE_CORR_ERR_STATUS", "0x10", "RW1CS"), ("PCIE_CORR_ERR_MASK", "0x14", "RWS")))
       + """REG PCIE_ADV_ERR_CAP_CNTL 0x18 32
FIRST_ERR_POINTER 0-4 ROS First error pointer
ECRC_GEN_CAP 5 RO ECRC generation capable
ECRC_GEN_EN 6 RWS ECRC generation enable
ECRC_CHECK_CAP 7 RO ECRC check capable
ECRC_CHECK_EN 8 RWS ECRC check enable
MULTIPLE_HEADER_RECORDING_CAP 9 RO Multiple header recording capable
MULTIPLE_HEADER_RECORDING_EN 10 RWS Multiple header recording enable
TLP_PREFIX_LOG_PRESENT 11 ROS TLP prefix log present
COMPLETION_TIMEOUT_PREFIX_HEADER_LOG_CAP 12 RO Completion timeout prefix/header log capable
""" + "".join(f"REG PCIE_HDR_LOG{i} {hex(0x1C + 4 * i)} 32\nHEADER_LOG_DW{i} 0-31 ROS Header log dword {i}\n"
              for i in range(4))
       + """REG RESERVED 0x2C 32
RESERVED 0-31 RSVD RESERVED
REG RESERVED 0x30 32
RESERVED 0-31 RSVD RESERVED
REG RESERVED 0x34 32
RESERVED 0-31 RSVD RESERVED
""" + "".join(f"REG PCIE_TLP_PREFIX_LOG{i} {hex(0x38 + 4 * i)} 32\nTLP_PREFIX_LOG_DW{i} 0-31 ROS TLP prefix log dword {i}\n"
              for i in range(4))
       + "BLOCK PCIE_BAR_ENH_CAP\n" + ext_list("PCIE_BAR_ENH_CAP") + "".join(
           f"""REG PCIE_BAR{n}_CAP {hex(0x4 + 8 * (n - 1))} 32
SUPPORTED_SIZES 4-31 RO Supported BAR sizes, bit n for 2^(n+16) bytes
REG PCIE_BAR{n}_CNTL {hex(0x8 + 8 * (n - 1))} 16
BAR_INDEX 0-2 RO Index of the BAR this control applies to
NUM_RESIZABLE_BARS 5-7 RO Number of resizable BARs
BAR_SIZE 8-13 RW BAR size, 2^(n+20) bytes
REG RESERVED {hex(0xA + 8 * (n - 1))} 16
RESERVED 0-15 RSVD RESERVED
""" for n in range(1, 7))
       + "BLOCK PCIE_PWR_BUDGET_ENH_CAP\n" + ext_list("PCIE_PWR_BUDGET_ENH_CAP") + """REG PCIE_PWR_BUDGET_DATA_SELECT 0x4 8
DATA_SELECT 0-7 RW Index of the power budget data reported
REG RESERVED 0x5 24
RESERVED 0-23 RSVD RESERVED
REG PCIE_PWR_BUDGET_DATA 0x8 32
BASE_POWER 0-7 RO Base power
DATA_SCALE 8-9 RO Data scale
PM_SUB_STATE 10-12 RO PM sub state
PM_STATE 13-14 RO PM state
TYPE 15-17 RO Type
POWER_RAIL 18-20 RO Power rail
REG PCIE_PWR_BUDGET_CAP 0xC 8
SYSTEM_ALLOCATED 0 HWINIT System allocated
REG RESERVED 0xD 24
RESERVED 0-23 RSVD RESERVED
"""
       + "BLOCK PCIE_DPA_ENH_CAP\n" + ext_list("PCIE_DPA_ENH_CAP") + """REG PCIE_DPA_CAP 0x4 32
SUBSTATE_MAX 0-4 RO Maximum substate number
TRANSITION_LATENCY_UNIT 8-9 RO Transition latency unit
POWER_ALLOCATION_SCALE 12-13 RO Power allocation scale
TRANSITION_LATENCY_VALUE_0 16-23 RO Transition latency value 0
TRANSITION_LATENCY_VALUE_1 24-31 RO Transition latency value 1
REG PCIE_DPA_LATENCY_INDICATOR 0x8 8
TRANSITION_LATENCY_INDICATOR 0-7 RO Transition latency indicator bits
REG RESERVED 0x9 24
RESERVED 0-23 RSVD RESERVED
REG PCIE_DPA_STATUS 0xC 16
SUBSTATE_STATUS 0-4 RO Substate status
SUBSTATE_CONTROL_ENABLED 8 RW1C Substate control enabled
REG PCIE_DPA_CNTL 0xE 8
SUBSTATE_CONTROL 0-4 RW Substate control
REG RESERVED 0xF 8
RESERVED 0-7 RSVD RESERVED
""" + "".join(f"REG PCIE_DPA_SUBSTATE_PWR_ALLOC_{i} {hex(0x10 + i)} 8\nSUBSTATE_POWER_ALLOCATION 0-7 RO Power allocation of substate {i}\n"
              for i in range(8))
       + "BLOCK PCIE_SECONDARY_ENH_CAP\n" + ext_list("PCIE_SECONDARY_ENH_CAP") + """REG PCIE_LINK_CNTL3 0x4 32
PERFORM_EQUALIZATION 0 RW Perform equalization
LINK_EQUALIZATION_REQUEST_INT_EN 1 RW Link equalization request interrupt enable
ENABLE_LOWER_SKP_OS_GENERATION 9-15 RW Enable lower SKP OS generation vector
REG PCIE_LANE_ERROR_STATUS 0x8 32
LANE_ERROR_STATUS 0-31 RW1CS Lane error status, one bit per lane
""" + "".join(lane_eq(n) for n in range(16))
       + "BLOCK PCIE_ACS_ENH_CAP\n" + ext_list("PCIE_ACS_ENH_CAP") + """REG PCIE_ACS_CAP 0x4 16
SOURCE_VALIDATION 0 RO ACS source validation
TRANSLATION_BLOCKING 1 RO ACS translation blocking
P2P_REQUEST_REDIRECT 2 RO ACS P2P request redirect
P2P_COMPLETION_REDIRECT 3 RO ACS P2P completion redirect
UPSTREAM_FORWARDING 4 RO ACS upstream forwarding
P2P_EGRESS_CONTROL 5 RO ACS P2P egress control
DIRECT_TRANSLATED_P2P 6 RO ACS direct translated P2P
ENHANCED_CAPABILITY 7 RO ACS enhanced capability
EGRESS_CONTROL_VECTOR_SIZE 8-15 HWINIT Egress control vector size
REG PCIE_ACS_CNTL 0x6 16
SOURCE_VALIDATION_EN 0 RW ACS source validation enable
TRANSLATION_BLOCKING_EN 1 RW ACS translation blocking enable
P2P_REQUEST_REDIRECT_EN 2 RW ACS P2P request redirect enable
P2P_COMPLETION_REDIRECT_EN 3 RW ACS P2P completion redirect enable
UPSTREAM_FORWARDING_EN 4 RW ACS upstream forwarding enable
P2P_EGRESS_CONTROL_EN 5 RW ACS P2P egress control enable
DIRECT_TRANSLATED_P2P_EN 6 RW ACS direct translated P2P enable
IO_REQUEST_BLOCKING_EN 7 RW ACS I/O request blocking enable
DSP_MEMORY_TARGET_ACCESS_CONTROL 8-9 RW ACS DSP memory target access control
USP_MEMORY_TARGET_ACCESS_CONTROL 10-11 RW ACS USP memory target access control
UNCLAIMED_REQUEST_REDIRECT 12 RW ACS unclaimed request redirect control
"""
       + "BLOCK PCIE_PAGE_REQ_ENH_CAP\n" + ext_list("PCIE_PAGE_REQ_ENH_CAP") + """REG PCIE_PAGE_REQ_CNTL 0x4 16
ENABLE 0 RW Page request interface enable
RESET 1 RW Reset
REG PCIE_PAGE_REQ_STATUS 0x6 16
RESPONSE_FAILURE 0 RW1C Response failure
UNEXPECTED_PAGE_REQUEST_GROUP_INDEX 1 RW1C Unexpected page request group index
STOPPED 8 RO Stopped
PRG_RESPONSE_PASID_REQUIRED 15 RO PRG response PASID required
REG PCIE_OUTSTAND_PAGE_REQ_CAPACITY 0x8 32
OUTSTANDING_PAGE_REQUEST_CAPACITY 0-31 RO Outstanding page request capacity
REG PCIE_OUTSTAND_PAGE_REQ_ALLOC 0xC 32
OUTSTANDING_PAGE_REQUEST_ALLOCATION 0-31 RW Outstanding page request allocation
"""
       + "BLOCK PCIE_PASID_ENH_CAP\n" + ext_list("PCIE_PASID_ENH_CAP") + """REG PCIE_PASID_CAP 0x4 16
EXECUTE_PERMISSION_SUPPORTED 1 RO Execute permission supported
PRIVILEGED_MODE_SUPPORTED 2 RO Privileged mode supported
TRANSLATED_REQUESTS_WITH_PASID_SUPPORTED 3 RO Translated requests with PASID supported
MAX_PASID_WIDTH 8-12 RO Max PASID width
REG PCIE_PASID_CNTL 0x6 16
PASID_EN 0 RW PASID enable
EXECUTE_PERMISSION_EN 1 RW Execute permission enable
PRIVILEGED_MODE_EN 2 RW Privileged mode enable
TRANSLATED_REQUESTS_WITH_PASID_EN 3 RW Translated requests with PASID enable
"""
       + "BLOCK PCIE_ARI_ENH_CAP\n" + ext_list("PCIE_ARI_ENH_CAP") + """REG PCIE_ARI_CAP 0x4 16
MFVC_FUNCTION_GROUPS_CAP 0 RO MFVC function groups capability
ACS_FUNCTION_GROUPS_CAP 1 RO ACS function groups capability
NEXT_FUNCTION_NUMBER 8-15 RO Next function number
REG PCIE_ARI_CNTL 0x6 16
MFVC_FUNCTION_GROUPS_EN 0 RW MFVC function groups enable
ACS_FUNCTION_GROUPS_EN 1 RW ACS function groups enable
FUNCTION_GROUP 4-6 RW Function group
"""
       + "BLOCK PCIE_SRIOV_ENH_CAP\n" + ext_list("PCIE_SRIOV_ENH_CAP") + """REG PCIE_SRIOV_CAP 0x4 32
VF_MIGRATION_CAPABLE 0 RO VF migration capable
ARI_CAPABLE_HIERARCHY_PRESERVED 1 RO ARI capable hierarchy preserved
VF_10BIT_TAG_REQUESTER_SUPPORTED 2 RO VF 10-bit tag requester supported
VF_MIGRATION_INT_MESSAGE_NUMBER 21-31 RO VF migration interrupt message number
REG PCIE_SRIOV_CONTROL 0x8 16
VF_ENABLE 0 RW VF enable
VF_MIGRATION_EN 1 RW VF migration enable
VF_MIGRATION_INT_EN 2 RW VF migration interrupt enable
VF_MSE 3 RW VF memory space enable
ARI_CAPABLE_HIERARCHY 4 RW ARI capable hierarchy
VF_10BIT_TAG_REQUESTER_EN 5 RW VF 10-bit tag requester enable
REG PCIE_SRIOV_STATUS 0xA 16
VF_MIGRATION_STATUS 0 RW1C VF migration status
REG PCIE_SRIOV_INITIAL_VFS 0xC 16
INITIAL_VFS 0-15 RO Initial VFs
REG PCIE_SRIOV_TOTAL_VFS 0xE 16
TOTAL_VFS 0-15 RO Total VFs
REG PCIE_SRIOV_NUM_VFS 0x10 16
NUM_VFS 0-15 RW Number of VFs
REG PCIE_SRIOV_FUNC_DEP_LINK 0x12 16
FUNCTION_DEPENDENCY_LINK 0-7 RO Function dependency link
REG PCIE_SRIOV_FIRST_VF_OFFSET 0x14 16
FIRST_VF_OFFSET 0-15 RO First VF offset
REG PCIE_SRIOV_VF_STRIDE 0x16 16
VF_STRIDE 0-15 RO VF stride
REG RESERVED 0x18 16
RESERVED 0-15 RSVD RESERVED
REG PCIE_SRIOV_VF_DEVICE_ID 0x1A 16
VF_DEVICE_ID 0-15 RO VF device identifier
REG PCIE_SRIOV_SUPPORTED_PAGE_SIZE 0x1C 32
SUPPORTED_PAGE_SIZES 0-31 RO Supported page sizes
REG PCIE_SRIOV_SYSTEM_PAGE_SIZE 0x20 32
SYSTEM_PAGE_SIZE 0-31 RW System page size
""" + "".join(f"""REG PCIE_SRIOV_VF_BASE_ADDR_{i} {hex(0x24 + 4 * i)} 32
SPACE_INDICATOR 0 RO Memory space indicator, hardwired to 0
TYPE 1-2 RO Locatable type
PREFETCHABLE 3 RO Prefetchable memory
BASE_ADDRESS 4-31 RW VF base address
""" for i in range(6)) + """REG PCIE_SRIOV_VF_MIGRATION_STATE_ARRAY_OFFSET 0x3C 32
VF_MIGRATION_STATE_BIR 0-2 RO VF migration state BIR
VF_MIGRATION_STATE_OFFSET 3-31 RO VF migration state offset
"""
       + "BLOCK PCIE_ATS_ENH_CAP\n" + ext_list("PCIE_ATS_ENH_CAP") + """REG PCIE_ATS_CAP 0x4 16
INVALIDATE_QUEUE_DEPTH 0-4 RO Invalidate queue depth
PAGE_ALIGNED_REQUEST 5 RO Page aligned request
GLOBAL_INVALIDATE_SUPPORTED 6 RO Global invalidate supported
RELAXED_ORDERING_SUPPORTED 7 RO Relaxed ordering supported
REG PCIE_ATS_CNTL 0x6 16
SMALLEST_TRANSLATION_UNIT 0-4 RW Smallest translation unit
ENABLE 15 RW ATS enable
"""
       + "BLOCK PCIE_MC_ENH_CAP\n" + ext_list("PCIE_MC_ENH_CAP") + """REG PCIE_MC_CAP 0x4 16
MC_MAX_GROUP 0-5 RO Maximum multicast group
MC_WINDOW_SIZE_REQUESTED 8-13 RO Multicast window size requested
MC_ECRC_REGENERATION_SUPPORTED 15 RO MC ECRC regeneration supported
REG PCIE_MC_CNTL 0x6 16
MC_NUM_GROUP 0-5 RW Number of multicast groups
MC_ENABLE 15 RW Multicast enable
"""
       + "BLOCK PCIE_LTR_ENH_CAP\n" + ext_list("PCIE_LTR_ENH_CAP") + """REG PCIE_LTR_CAP 0x4 32
MAX_SNOOP_LATENCY_VALUE 0-9 RW Max snoop latency value
MAX_SNOOP_LATENCY_SCALE 10-12 RW Max snoop latency scale
MAX_NO_SNOOP_LATENCY_VALUE 16-25 RW Max no-snoop latency value
MAX_NO_SNOOP_LATENCY_SCALE 26-28 RW Max no-snoop latency scale
"""
       + "BLOCK PCIE_TPH_REQR_ENH_CAP\n" + ext_list("PCIE_TPH_REQR_ENH_CAP") + """REG PCIE_TPH_REQR_CAP 0x4 32
NO_ST_MODE_SUPPORTED 0 RO No ST mode supported
INTERRUPT_VECTOR_MODE_SUPPORTED 1 RO Interrupt vector mode supported
DEVICE_SPECIFIC_MODE_SUPPORTED 2 RO Device specific mode supported
EXTENDED_TPH_REQUESTER_SUPPORTED 8 RO Extended TPH requester supported
ST_TABLE_LOCATION 9-10 RO ST table location
ST_TABLE_SIZE 16-26 RO ST table size
REG PCIE_TPH_REQR_CNTL 0x8 32
ST_MODE_SELECT 0-2 RW ST mode select
TPH_REQUESTER_EN 8-9 RW TPH requester enable
"""
       + "BLOCK PCIE_DLF_ENH_CAP\n" + ext_list("PCIE_DLF_ENH_CAP") + """REG PCIE_DATA_LINK_FEATURE_CAP 0x4 32
LOCAL_DATA_LINK_FEATURE_SUPPORTED 0-22 HWINIT Local data link feature supported
DATA_LINK_FEATURE_EXCHANGE_EN 31 HWINIT Data link feature exchange enable
REG PCIE_DATA_LINK_FEATURE_STATUS 0x8 32
REMOTE_DATA_LINK_FEATURE_SUPPORTED 0-22 RO Remote data link feature supported
REMOTE_DATA_LINK_FEATURE_SUPPORTED_VALID 31 RO Remote data link feature supported valid
"""
       + "BLOCK PCIE_PHY_16GT_ENH_CAP\n" + ext_list("PCIE_PHY_16GT_ENH_CAP") + """REG PCIE_LINK_CAP_16GT 0x4 32
RESERVED 0-31 RSVD RESERVED
REG PCIE_LINK_CNTL_16GT 0x8 32
RESERVED 0-31 RSVD RESERVED
REG PCIE_LINK_STATUS_16GT 0xC 32
EQUALIZATION_16GT_COMPLETE 0 RO Equalization 16.0 GT/s complete
EQUALIZATION_16GT_PHASE1_SUCCESS 1 RO Equalization 16.0 GT/s phase 1 successful
EQUALIZATION_16GT_PHASE2_SUCCESS 2 RO Equalization 16.0 GT/s phase 2 successful
EQUALIZATION_16GT_PHASE3_SUCCESS 3 RO Equalization 16.0 GT/s phase 3 successful
LINK_EQUALIZATION_REQUEST_16GT 4 RW1C Link equalization request 16.0 GT/s
REG LOCAL_PARITY_MISMATCH_STATUS_16GT 0x10 32
LOCAL_DATA_PARITY_MISMATCH_STATUS 0-31 RW1CS Local data parity mismatch status, one bit per lane
REG RTM1_PARITY_MISMATCH_STATUS_16GT 0x14 32
FIRST_RETIMER_DATA_PARITY_MISMATCH_STATUS 0-31 RW1CS First retimer data parity mismatch status, one bit per lane
REG RTM2_PARITY_MISMATCH_STATUS_16GT 0x18 32
SECOND_RETIMER_DATA_PARITY_MISMATCH_STATUS 0-31 RW1CS Second retimer data parity mismatch status, one bit per lane
"""
       + "BLOCK PCIE_VF_RESIZE_BAR_ENH_CAP\n" + ext_list("PCIE_VF_RESIZE_BAR_ENH_CAP")
       + "".join(resize_bar(n) for n in range(1, 7))
       + "BLOCK PCIE_MARGINING_ENH_CAP\n" + ext_list("PCIE_MARGINING_ENH_CAP"))


def describe(name):
    return name.replace("_", " ").capitalize()


def parse(text):
    blocks = []
    for line in text.strip().splitlines():
        words = line.split()
        if words[0] == "BLOCK":
            blocks.append((words[1], []))
        elif words[0] == "REG":
            blocks[-1][1].append((words[1], int(words[2], 16) if words[2].startswith("0x") else int(words[2]),
                                  int(words[3]), []))
        else:
            name, bits, access = words[0], words[1], words[2]
            rest = words[3:]
            enum = None
            if rest and rest[0].startswith("="):
                enum = rest[0][1:]
                rest = rest[1:]
            low, _, high = bits.partition("-")
            low = int(low)
            high = int(high) if high else low
            blocks[-1][1][-1][3].append((name, low, high, access, enum, " ".join(rest) or describe(name)))
    # Fill unused bits with RESERVED fields, in bit order.
    for _, registers in blocks:
        for index, (rname, offset, size, fields) in enumerate(registers):
            fields.sort(key=lambda f: f[1])
            filled, bit = [], 0
            for field in fields:
                if field[1] > bit:
                    filled.append(("RESERVED", bit, field[1] - 1, "RSVD", None, "RESERVED"))
                if field[1] < bit:
                    sys.exit(f"overlap in {rname}: {field[0]}")
                filled.append(field)
                bit = field[2] + 1
            if bit < size:
                filled.append(("RESERVED", bit, size - 1, "RSVD", None, "RESERVED"))
            if bit > size:
                sys.exit(f"field beyond {rname}")
            registers[index] = (rname, offset, size, filled)
    return blocks


def escape(text):
    return text.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def render(blocks):
    out = ['<?xml version="1.0" encoding="UTF-8"?>', '<block name="PCIE Config Space">']
    for bname, registers in blocks:
        out.append(f'  <regblock name="{bname}">')
        for rname, offset, size, fields in registers:
            out.append(f'    <register name="{rname}" offset="0x{offset:X}" size="{size}">')
            for name, low, high, access, enum, description in fields:
                kind = "alpha" if enum else "num"
                head = (f'      <field name="{name}" startBit="{low}" endBit="{high}" valueType="{kind}" '
                        f'access="{access}">{escape(description)}')
                if enum:
                    out.append(head)
                    for value, text in ENUMS[enum]:
                        out.append(f'        <alpha value="0x{value:X}" name="{escape(text)}"/>')
                    out.append("      </field>")
                else:
                    out.append(head + "</field>")
            out.append("    </register>")
        out.append("  </regblock>")
    out.append("</block>")
    return "\r\n".join(out) + "\r\n"


def main():
    directory = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    blocks = parse(HEADER0 + HEADER1 + CAPS + EXT)
    xml = render(blocks)
    with open(os.path.join(directory, "pcie_cs_definition.xml"), "w", encoding="utf-8", newline="") as f:
        f.write(xml)
    registers = sum(len(r) for _, r in blocks)
    fields = sum(len(f[3]) for _, r in blocks for f in r)
    lines = ["// Generated by lib/pci/gen_cs_definition.py: the bytes of pcie_cs_definition.xml."]
    for line in xml.encode("utf-8").split(b"\r\n")[:-1]:
        text = line.decode("utf-8").replace("\\", "\\\\").replace('"', '\\"')
        lines.append(f'"{text}\\r\\n"')
    with open(os.path.join(directory, "PcieCsDefinition.inc"), "w", encoding="utf-8") as f:
        f.write("\n".join(lines) + "\n")
    print(f"{len(blocks)} blocks, {registers} registers, {fields} fields", file=sys.stderr)


if __name__ == "__main__":
    main()
