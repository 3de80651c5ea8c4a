-- A corner of the world map: a territory border built from its cells, the coarse fog opened
-- around it, and the map camera brought to look at it.
local Map = {}

function Map.Show()
    local cells = { 200002, 300002, 200003, 400003, 300004 }
    local helper = CTerritoryHelper(16)
    local mesh = Mesh()
    helper:CreateTerritory(mesh, cells, CTerritoryHelper.TerritoryType.Normal, true)
    local border = GameObject("Territory")
    border:AddComponent("MeshFilter").sharedMesh = mesh
    border:AddComponent("MeshRenderer")
    Demo.Log(string.format("territory of %d cells: border of %d vertices", #cells, mesh.vertexCount))

    local quad = GameObject("Fog")
    quad:AddComponent("MeshRenderer").sharedMaterial = Material(Shader.Find("Map/Fog"))
    local fog = quad:AddComponent("FogMath")
    fog:InitGridData({ fog:GridXY2Index(1, 1), fog:GridXY2Index(2, 1) })
    fog:InitAllGridsColor()
    fog:AddGridData({ fog:GridXY2Index(1, 2) })
    fog:UpdateFogRect(0, 3, 0, 3)
    Demo.Log(string.format("fog grid: %d x %d codes uploaded, cell (1, 2) open: %s",
        fog.maskTexture.width, fog.maskTexture.height, tostring(fog:GetGridState(1, 2) == 1)))

    local camera = GameObject("Map Camera")
    camera:AddComponent("Camera")
    camera.transform.eulerAngles = Vector3(50, 0, 0)
    local cc = camera:AddComponent("CameraController")
    cc.distSetting = Vector2(40, 120)
    cc.fovSetting = Vector2(30, 60)
    cc.viewBorder = Vector4(0, 0, 5120, 5120)
    cc:LookAt(Vector3(40, 0, 50), false)
    local p = camera.transform.position
    Demo.Log(string.format("map camera looks at (40, 50) from (%.1f, %.1f, %.1f)", p.x, p.y, p.z))

    -- Dressing the corner: a tree scaled with the camera height, the cells nearest the
    -- camera's point, and the evening light.
    local tree = GameObject("Tree")
    LodScaleManager.SetLodRatio(1, 1, 0, 0.02)
    LodScaleManager.New(tree, 1, 1)
    LodScaleManager.Scale(0, 1, p.y, 0)
    local nearest = SceneObjectTree()
    for _, key in ipairs(cells) do
        nearest:AddNode(math.floor(key / 100000) * 16, (key % 100000) * 16, key)
    end
    local near = nearest:Find(40, 50, 40 * 40)
    local sun = GameObject("Sun"):AddComponent("Light")
    local tod = sun.gameObject:AddComponent("DayAndNightEffect")
    tod.Sun = sun
    DayAndNightEffect.Add(sun)
    tod:ChangeLighting(Color(0.4, 0.35, 0.3, 1), Color(1, 0.6, 0.3, 1), 0.8)
    Demo.Log(string.format("map dressing: tree scale %.2f, %d cells near (40, 50), nearest %d, sun %.1f",
        tree.transform.localScale.x, #near, near[1] or -1, sun.intensity))
end

return Map
