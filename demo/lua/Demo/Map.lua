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
end

return Map
