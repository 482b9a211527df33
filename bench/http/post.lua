-- wrk: POST a JSON document of about 1 KB.
local items = {}
for i = 1, 24 do
  items[#items + 1] = string.format('{"id":%d,"name":"item %d","tags":["a","b"]}', i, i)
end
wrk.method = "POST"
wrk.headers["Content-Type"] = "application/json"
wrk.body = '{"user":"bench","items":[' .. table.concat(items, ",") .. ']}'
