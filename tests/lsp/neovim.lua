-- Run by neovim.sh inside a headless Neovim: attaches korax-lsp to the example and
-- checks its answers. Any failure quits with a non-zero status.
local server = os.getenv("KORAX_LSP")
local dir = os.getenv("EXAMPLE_DIR")

local function check(condition, what)
  if not condition then
    io.stderr:write("FAIL: " .. what .. "\n")
    vim.cmd("cquit 1")
  end
end

local function request(buf, method, line, character)
  local params = {
    textDocument = { uri = vim.uri_from_bufnr(buf) },
    position = { line = line, character = character },
  }
  local answers = vim.lsp.buf_request_sync(buf, method, params, 10000)
  check(answers ~= nil, method .. " got no answer")
  for _, answer in pairs(answers) do
    check(answer.error == nil, method .. " failed: " .. vim.inspect(answer.error))
    return answer.result
  end
end

local function run()
  vim.cmd("edit " .. dir .. "/main.asm")
  local main = vim.api.nvim_get_current_buf()
  check(vim.bo.filetype == "korax", "file type " .. vim.bo.filetype)
  local client = vim.lsp.start_client({ name = "korax", cmd = { server }, root_dir = dir })
  check(client ~= nil, "the server did not start")
  vim.lsp.buf_attach_client(main, client)

  -- The error of line 17 (0-based 16), its number as the code.
  local got = vim.wait(15000, function() return #vim.diagnostic.get(main) > 0 end, 20)
  check(got, "no diagnostics arrived")
  local d = vim.diagnostic.get(main)[1]
  local code = d.code or (d.user_data and d.user_data.lsp and d.user_data.lsp.code)
  check(d.lnum == 16 and d.col == 16, "diagnostic at " .. d.lnum .. ":" .. d.col)
  check(tostring(code) == "113", "diagnostic code " .. tostring(code))
  check(d.message:find("MISSING", 1, true) ~= nil, "diagnostic text " .. d.message)

  -- A definition asked in the include file: PORTB of "XORWF PORTB, F" (line 6).
  vim.cmd("edit " .. dir .. "/ports.inc")
  local include = vim.api.nvim_get_current_buf()
  vim.lsp.buf_attach_client(include, client)
  local def = request(include, "textDocument/definition", 5, 17)
  if def and def[1] then def = def[1] end
  check(def and def.uri == vim.uri_from_bufnr(include) and def.range.start.line == 1 and
        def.range.start.character == 0, "definition of PORTB: " .. vim.inspect(def))
  -- From the main source into the include: COUNT of "MOVWF COUNT".
  def = request(main, "textDocument/definition", 13, 18)
  if def and def[1] then def = def[1] end
  check(def and def.uri == vim.uri_from_bufnr(include) and def.range.start.line == 2,
        "definition of COUNT: " .. vim.inspect(def))

  -- A hover value: LIMIT EQU 0x2A.
  local hover = request(main, "textDocument/hover", 12, 18)
  check(hover and hover.contents.value:find("0x2A (42)", 1, true) ~= nil, "hover: " .. vim.inspect(hover))

  -- A completion list: mnemonics of the 14-bit core and the run's symbols.
  local completion = request(main, "textDocument/completion", 13, 8)
  local labels = {}
  for _, item in ipairs(completion.items or completion) do labels[item.label] = item.kind end
  check(labels["MOVLW"] ~= nil and labels["LIMIT"] ~= nil and labels["blink"] ~= nil,
        "completion lacks MOVLW, LIMIT or blink")

  vim.lsp.stop_client(client)
  vim.wait(5000, function() return vim.lsp.get_client_by_id(client) == nil end, 20)
  vim.cmd("qall!")
end

local ok, problem = pcall(run)
if not ok then
  io.stderr:write("FAIL: " .. tostring(problem) .. "\n")
  vim.cmd("cquit 1")
end
