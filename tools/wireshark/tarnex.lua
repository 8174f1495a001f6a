-- Wireshark dissector for the Tarnex panel <-> controller link:
--   command frame, panel -> controller port (29 bytes, start byte 0xAA);
--   status frame,  controller -> panel status port (91 bytes or more,
--   start byte 0x55).
-- Multi-byte fields are little-endian two's complement.
-- Install: copy into ~/.local/lib/wireshark/plugins/ (or the system plugin
-- folder); ports and the expected controller addresses are preferences.

local tarnex = Proto("tarnex", "Tarnex controller link")

local COMMAND_SIZE = 29
local STATUS_SIZE = 91
local START_BYTE = 0xAA
local R_STEPS_PER_MILLIDEGREE = 0.15

local AXES = { [0] = "none", [1] = "X", [2] = "Y", [3] = "Z", [4] = "D", [5] = "R", [6] = "S" }
local SPINDLE = { [1] = "speed I", [2] = "reverse", [3] = "speed II", [4] = "brake" }
local COOLANT_MODE = { [0] = "Uit (off)", [1] = "Auto", [2] = "Aan (on)" }
local COOLANT_FLOW = { [0] = "L (low)", [1] = "M (medium)", [2] = "H (high)" }
local FEED_MODE = { [0] = "Num (targets)", [1] = "Wiel (hand wheel)", [2] = "Hand matig (manual)" }
local OFF_ON = { [0] = "off", [1] = "on" }
local REQUEST = { [0] = "no", [1] = "requested" }

local ERROR_TEXT = {
  [0] = "Ok",
  [5] = "Nood STOP is ingedrukt",
  [10] = "Schakel Drive Power in",
  [20] = "Aantal tanden opgeven",
  [50] = "Fout in X-liniaal",
  [55] = "Fout in Z-liniaal",
  [60] = "Geen communicatie met Linialen",
  [71] = "Overstroom X",
  [72] = "Overstroom Z",
  [73] = "Overstroom KoelPomp",
  [200] = "Fake Mode",
  [255] = "Geen Communicatie met Machine",
}
local function error_text(code)
  return ERROR_TEXT[code] or "Onbekende fout"
end

local F = {
  kind = ProtoField.string("tarnex.kind", "Frame"),

  cmd_start = ProtoField.uint8("tarnex.cmd.start", "Start byte", base.HEX),
  cmd_target = ProtoField.int32("tarnex.cmd.target",
    "Target (X, Z: µm; Y, D, S: steps; R: steps, 0.15 per millidegree)"),
  cmd_target_mm = ProtoField.double("tarnex.cmd.target_mm", "Target (mm, X and Z)"),
  cmd_target_deg = ProtoField.double("tarnex.cmd.target_deg", "Target (degrees, R)"),
  cmd_feed = ProtoField.uint16("tarnex.cmd.feed", "Feed (X, Z: mm/min; Y, D, R, S: steps/s)"),
  cmd_axis = ProtoField.uint8("tarnex.cmd.axis", "Active axis", base.DEC, AXES),
  cmd_spindle = ProtoField.uint8("tarnex.cmd.spindle", "Spindle", base.DEC, SPINDLE),
  cmd_coolant_mode = ProtoField.uint8("tarnex.cmd.coolant_mode", "Coolant mode", base.DEC, COOLANT_MODE),
  cmd_coolant_flow = ProtoField.uint8("tarnex.cmd.coolant_flow", "Coolant flow", base.DEC, COOLANT_FLOW),
  cmd_zero_axis = ProtoField.uint8("tarnex.cmd.zero_axis", "Zero axis (one-shot)", base.DEC, AXES),
  cmd_feed_mode = ProtoField.uint8("tarnex.cmd.feed_mode", "Feed mode", base.DEC, FEED_MODE),
  cmd_fake_mode = ProtoField.uint8("tarnex.cmd.fake_mode", "Fake mode", base.DEC, OFF_ON),
  cmd_clear_errors = ProtoField.uint8("tarnex.cmd.clear_errors", "Clear errors (one-shot)", base.DEC, REQUEST),
  cmd_start_feed = ProtoField.uint8("tarnex.cmd.start_feed", "Start feed (one-shot)", base.DEC, REQUEST),
  cmd_reserved = ProtoField.bytes("tarnex.cmd.reserved", "Reserved"),

  st_x = ProtoField.int32("tarnex.status.x", "Position X (µm)"),
  st_y = ProtoField.int32("tarnex.status.y", "Position Y (µm; steps in fake mode)"),
  st_z = ProtoField.int32("tarnex.status.z", "Position Z (µm)"),
  st_d = ProtoField.int32("tarnex.status.d", "Position D (µm; steps in fake mode)"),
  st_r = ProtoField.int32("tarnex.status.r", "Position R (steps, 0.15 per millidegree)"),
  st_s = ProtoField.int32("tarnex.status.s", "Position S (µm; steps in fake mode)"),
  st_x_mm = ProtoField.double("tarnex.status.x_mm", "Position X (mm)"),
  st_y_mm = ProtoField.double("tarnex.status.y_mm", "Position Y (mm; outside fake mode)"),
  st_z_mm = ProtoField.double("tarnex.status.z_mm", "Position Z (mm)"),
  st_d_mm = ProtoField.double("tarnex.status.d_mm", "Position D (mm; outside fake mode)"),
  st_r_deg = ProtoField.double("tarnex.status.r_deg", "Position R (degrees)"),
  st_s_mm = ProtoField.double("tarnex.status.s_mm", "Position S (mm; outside fake mode)"),
  st_error = ProtoField.uint8("tarnex.status.error", "Error code"),
  st_error_text = ProtoField.string("tarnex.status.error_text", "Error text"),
  st_spindle = ProtoField.uint8("tarnex.status.spindle", "Spindle running byte (1 = running)"),
  st_spindle_running = ProtoField.bool("tarnex.status.spindle_running", "Spindle running"),
  st_feed = ProtoField.uint8("tarnex.status.feed", "Feed running byte (1 = running)"),
  st_feed_running = ProtoField.bool("tarnex.status.feed_running", "Feed running"),
  st_speed_x = ProtoField.int16("tarnex.status.speed_x", "Speed X (0.1 mm/min)"),
  st_speed_z = ProtoField.int16("tarnex.status.speed_z", "Speed Z (0.1 mm/min)"),
  st_speed_x_mm_min = ProtoField.double("tarnex.status.speed_x_mm_min", "Speed X (mm/min)"),
  st_speed_z_mm_min = ProtoField.double("tarnex.status.speed_z_mm_min", "Speed Z (mm/min)"),
  st_pwm_x = ProtoField.int16("tarnex.status.pwm_x", "PWM X"),
  st_pwm_z = ProtoField.int16("tarnex.status.pwm_z", "PWM Z"),
  st_pwm_p = ProtoField.int16("tarnex.status.pwm_p", "PWM P (coolant pump)"),
  st_handwheel = ProtoField.int32("tarnex.status.handwheel", "Hand wheel (counts)"),
  st_unused1 = ProtoField.bytes("tarnex.status.unused1", "Not used (42..63)"),
  st_current_x = ProtoField.int16("tarnex.status.current_x", "Current X (0.001 A)"),
  st_current_z = ProtoField.int16("tarnex.status.current_z", "Current Z (0.001 A)"),
  st_current_p = ProtoField.int16("tarnex.status.current_p", "Current P (0.001 A)"),
  st_current_x_a = ProtoField.double("tarnex.status.current_x_a", "Current X (A)"),
  st_current_z_a = ProtoField.double("tarnex.status.current_z_a", "Current Z (A)"),
  st_current_p_a = ProtoField.double("tarnex.status.current_p_a", "Current P (A)"),
  st_unused2 = ProtoField.bytes("tarnex.status.unused2", "Not used (70..79)"),
  st_feed_keys = ProtoField.uint8("tarnex.status.feed_keys", "Feed keys", base.HEX),
  st_encoder_x = ProtoField.int32("tarnex.status.encoder_x", "Encoder X (0.001 mm)"),
  st_encoder_z = ProtoField.int32("tarnex.status.encoder_z", "Encoder Z (0.001 mm)"),
  st_encoder_x_mm = ProtoField.double("tarnex.status.encoder_x_mm", "Encoder X (mm)"),
  st_encoder_z_mm = ProtoField.double("tarnex.status.encoder_z_mm", "Encoder Z (mm)"),
  st_diag = ProtoField.int16("tarnex.status.diag", "Diagnostic number"),
  st_trailing = ProtoField.bytes("tarnex.status.trailing", "Ignored (after byte 90)"),
}
local field_list = {}
for _, field in pairs(F) do field_list[#field_list + 1] = field end
tarnex.fields = field_list

local E = {
  length = ProtoExpert.new("tarnex.bad_length", "Wrong frame length",
    expert.group.MALFORMED, expert.severity.ERROR),
  start = ProtoExpert.new("tarnex.bad_start", "Wrong start byte",
    expert.group.MALFORMED, expert.severity.ERROR),
  source = ProtoExpert.new("tarnex.unexpected_source", "Status frame from an unexpected source",
    expert.group.SECURITY, expert.severity.WARN),
  trailing = ProtoExpert.new("tarnex.trailing", "Bytes after 90 are ignored by the panel",
    expert.group.PROTOCOL, expert.severity.NOTE),
}
tarnex.experts = { E.length, E.start, E.source, E.trailing }

tarnex.prefs.controller_port = Pref.uint("Controller port", 8888,
  "UDP port the controller receives command frames on")
tarnex.prefs.status_port = Pref.uint("Panel status port", 9999,
  "UDP port the panel receives status frames on")
tarnex.prefs.controllers = Pref.string("Controller addresses", "192.168.10.20,192.168.10.21",
  "Comma-separated IPv4 addresses status frames may come from; empty: any source")

-- Nearest integer, halves to the even neighbour, as the panel rounds.
local function round_half_even(x)
  local f = math.floor(x)
  local diff = x - f
  if diff > 0.5 then return f + 1 end
  if diff < 0.5 then return f end
  if f % 2 == 0 then return f end
  return f + 1
end

-- Adds a field when it lies wholly inside the datagram; returns its value.
local function add_le(tree, field, tvb, offset, width, signed)
  if tvb:len() < offset + width then return nil end
  local range = tvb(offset, width)
  local value
  if width == 1 then
    value = range:uint()
  elseif signed then
    value = range:le_int()
  else
    value = range:le_uint()
  end
  tree:add_le(field, range, value)
  return value, range
end

-- A value in the unit the panel shows, as a generated item.
local function add_scaled(tree, field, range, value)
  if range then tree:add(field, range, value):set_generated() end
end

local function dissect_command(tvb, pinfo, tree)
  local len = tvb:len()
  if len ~= COMMAND_SIZE then
    tree:add_proto_expert_info(E.length,
      string.format("Command frame of %d bytes, expected %d", len, COMMAND_SIZE))
  end
  local start, start_range = add_le(tree, F.cmd_start, tvb, 0, 1)
  if start and start ~= START_BYTE then
    tree:add_tvb_expert_info(E.start, start_range,
      string.format("Start byte 0x%02X, expected 0x%02X", start, START_BYTE))
  end
  local target, target_range = add_le(tree, F.cmd_target, tvb, 1, 4, true)
  local feed = add_le(tree, F.cmd_feed, tvb, 5, 2, false)
  local axis = add_le(tree, F.cmd_axis, tvb, 7, 1)
  if target and axis then
    local name = AXES[axis]
    if name == "X" or name == "Z" then
      add_scaled(tree, F.cmd_target_mm, target_range, target / 1000)
    elseif name == "R" then
      add_scaled(tree, F.cmd_target_deg, target_range, target / R_STEPS_PER_MILLIDEGREE / 1000)
    end
  end
  add_le(tree, F.cmd_spindle, tvb, 8, 1)
  add_le(tree, F.cmd_coolant_mode, tvb, 9, 1)
  add_le(tree, F.cmd_coolant_flow, tvb, 10, 1)
  add_le(tree, F.cmd_zero_axis, tvb, 11, 1)
  add_le(tree, F.cmd_feed_mode, tvb, 12, 1)
  add_le(tree, F.cmd_fake_mode, tvb, 13, 1)
  add_le(tree, F.cmd_clear_errors, tvb, 14, 1)
  add_le(tree, F.cmd_start_feed, tvb, 15, 1)
  if len > 16 then tree:add(F.cmd_reserved, tvb(16)) end

  local info = "Command"
  if axis then info = info .. " axis " .. (AXES[axis] or tostring(axis)) end
  if target then info = info .. " target " .. target end
  if feed then info = info .. " feed " .. feed end
  return info
end

local function expected_source(address)
  local list = tarnex.prefs.controllers
  if list == nil or list:match("^%s*$") then return true end
  for entry in list:gmatch("[^,%s]+") do
    if entry == address then return true end
  end
  return false
end

local function dissect_status(tvb, pinfo, tree)
  local len = tvb:len()
  if len < STATUS_SIZE then
    tree:add_proto_expert_info(E.length,
      string.format("Status frame of %d bytes, expected at least %d", len, STATUS_SIZE))
  end
  local source = tostring(pinfo.src)
  if not expected_source(source) then
    tree:add_proto_expert_info(E.source,
      "Status frame from " .. source .. ", not a controller address: the panel discards it")
  end

  local function position(raw, scaled, offset)
    local value, range = add_le(tree, raw, tvb, offset, 4, true)
    if value then add_scaled(tree, scaled, range, value / 1000) end
    return value
  end
  local x = position(F.st_x, F.st_x_mm, 1)
  position(F.st_y, F.st_y_mm, 5)
  local z = position(F.st_z, F.st_z_mm, 9)
  position(F.st_d, F.st_d_mm, 13)
  local r, r_range = add_le(tree, F.st_r, tvb, 17, 4, true)
  if r then
    add_scaled(tree, F.st_r_deg, r_range, round_half_even(r / R_STEPS_PER_MILLIDEGREE) / 1000)
  end
  position(F.st_s, F.st_s_mm, 21)

  local code, code_range = add_le(tree, F.st_error, tvb, 25, 1)
  if code then
    tree:add(F.st_error_text, code_range, error_text(code)):set_generated()
  end
  local function running(raw, flag, offset)
    local value, range = add_le(tree, raw, tvb, offset, 1)
    if value then tree:add(flag, range, value == 1):set_generated() end
  end
  running(F.st_spindle, F.st_spindle_running, 26)
  running(F.st_feed, F.st_feed_running, 27)

  local function scaled16(raw, scaled, offset, divisor)
    local value, range = add_le(tree, raw, tvb, offset, 2, true)
    if value and scaled then add_scaled(tree, scaled, range, value / divisor) end
  end
  scaled16(F.st_speed_x, F.st_speed_x_mm_min, 28, 10)
  scaled16(F.st_speed_z, F.st_speed_z_mm_min, 30, 10)
  scaled16(F.st_pwm_x, nil, 32)
  scaled16(F.st_pwm_z, nil, 34)
  scaled16(F.st_pwm_p, nil, 36)
  add_le(tree, F.st_handwheel, tvb, 38, 4, true)
  if len >= 64 then tree:add(F.st_unused1, tvb(42, 22)) end
  scaled16(F.st_current_x, F.st_current_x_a, 64, 1000)
  scaled16(F.st_current_z, F.st_current_z_a, 66, 1000)
  scaled16(F.st_current_p, F.st_current_p_a, 68, 1000)
  if len >= 80 then tree:add(F.st_unused2, tvb(70, 10)) end
  add_le(tree, F.st_feed_keys, tvb, 80, 1)
  local function encoder(raw, scaled, offset)
    local value, range = add_le(tree, raw, tvb, offset, 4, true)
    if value then add_scaled(tree, scaled, range, value / 1000) end
  end
  encoder(F.st_encoder_x, F.st_encoder_x_mm, 81)
  encoder(F.st_encoder_z, F.st_encoder_z_mm, 85)
  add_le(tree, F.st_diag, tvb, 89, 2, true)
  if len > STATUS_SIZE then
    local item = tree:add(F.st_trailing, tvb(STATUS_SIZE))
    item:add_proto_expert_info(E.trailing)
  end

  local info = "Status"
  if x then info = info .. string.format(" X %.3f", x / 1000) end
  if z then info = info .. string.format(" Z %.3f", z / 1000) end
  if code then info = info .. " \"" .. error_text(code) .. "\"" end
  return info
end

local function dissect_frame(tvb, pinfo, tree, is_status)
  pinfo.cols.protocol = "Tarnex"
  local subtree = tree:add(tarnex, tvb(), is_status and "Tarnex status frame" or "Tarnex command frame")
  subtree:add(F.kind, is_status and "status" or "command"):set_generated()
  local info
  if is_status then
    info = dissect_status(tvb, pinfo, subtree)
  else
    info = dissect_command(tvb, pinfo, subtree)
  end
  pinfo.cols.info = info
  return tvb:len()
end

function tarnex.dissector(tvb, pinfo, tree)
  if pinfo.dst_port == tarnex.prefs.status_port then
    return dissect_frame(tvb, pinfo, tree, true)
  elseif pinfo.dst_port == tarnex.prefs.controller_port then
    return dissect_frame(tvb, pinfo, tree, false)
  end
  return 0
end

-- Frames on other ports (a panel with LocalPort=0 gets a port of the
-- system's choosing) are told by their shape: a 29-byte datagram that
-- starts with AA is a command frame, one of 91 bytes or more that starts
-- with 55 a status frame. Wireshark's "Enabled Protocols" dialog (or
-- tshark --disable-heuristic tarnex_udp) turns this off.
local function heuristic(tvb, pinfo, tree)
  local len = tvb:len()
  if len < 1 then return false end
  local first = tvb(0, 1):uint()
  if len == 29 and first == 0xAA then
    dissect_frame(tvb, pinfo, tree, false)
    return true
  elseif len >= 91 and first == 0x55 then
    dissect_frame(tvb, pinfo, tree, true)
    return true
  end
  return false
end
tarnex:register_heuristic("udp", heuristic)

local udp_port = DissectorTable.get("udp.port")
local registered = {}
local function register_ports()
  for _, port in ipairs(registered) do udp_port:remove(port, tarnex) end
  registered = { tarnex.prefs.controller_port, tarnex.prefs.status_port }
  for _, port in ipairs(registered) do udp_port:add(port, tarnex) end
end

function tarnex.prefs_changed()
  register_ports()
end

register_ports()
